// Point lists in a new cell, the setting change of an atom list with its
// orbits (against cctbx), the rotation axis and angle and the three-angle
// rotation (against scipy).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/geometry_calc/tests/geometry_test_files.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using geometry_test::File_Lines;

// Setting_Change switches the working directory before it reads fixtures and golden files, so
// MORVELAN_TEST_SOURCE_DIR has to be an absolute path.
std::string Fixture(const std::string& name) { return std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/" + name; }

// The values go in row by row through 1-based indices. The iterator is not compared with the end,
// so the list must hold at least nine numbers.
RealMat3 Rows(std::initializer_list<float> v) {
  RealMat3 m{};
  auto it = v.begin();
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) m(i, j) = *it++;
  return m;
}

TEST(Rotations, ThreeAxisAnglesAgainstScipy) {
  std::ifstream in(Fixture("rotation_reference.txt"));
  ASSERT_TRUE(in) << "fixture missing";
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    // The fixture mixes record kinds, told apart by their first two characters. An "X " line holds
    // three angles in degrees, a separator word and the nine matrix elements row by row.
    if (line.rfind("X ", 0) != 0) continue;
    SCOPED_TRACE(line);
    std::istringstream f(line.substr(2));
    RealVec3 a{};
    std::string bar;
    f >> a(1) >> a(2) >> a(3) >> bar;
    const RealMat3 R = Rotation_Matrix_XYZ(a);
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) {
        double ref = 0;
        f >> ref;
        EXPECT_NEAR(R(i, j), ref, 2e-6);
      }
    ++n;
  }
  // The count makes the test fail when records are lost or their prefix changes; without it a loop
  // that matched no line would pass.
  EXPECT_EQ(n, 30);
  // (90, 0, 0): rows (1,0,0), (0,0,-1), (0,1,0); (0, 0, 90) turns x into y.
  const RealMat3 X = Rotation_Matrix_XYZ(RealVec3{90, 0, 0});
  EXPECT_NEAR(X(2, 3), -1.0f, 1e-7f);
  EXPECT_NEAR(X(3, 2), 1.0f, 1e-7f);
  EXPECT_NEAR(X(2, 2), 0.0f, 1e-7f);
  const RealMat3 Z = Rotation_Matrix_XYZ(RealVec3{0, 0, 90});
  EXPECT_NEAR(Z(2, 1), 1.0f, 1e-7f);
  // Zero angles must give the identity exactly, so no tolerance is used here, unlike at 90 degrees
  // where the float cosine is not exactly zero.
  EXPECT_EQ(Rotation_Matrix_XYZ(RealVec3{0, 0, 0}), Rows({1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(Rotations, AxisAndAngleAgainstScipyAndTheSpecialCases) {
  std::ifstream in(Fixture("rotation_reference.txt"));
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("R ", 0) != 0) continue;
    SCOPED_TRACE(line);
    std::istringstream f(line.substr(2));
    RealMat3 M{};
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) f >> M(i, j);
    std::string bar;
    double angle = 0;
    RealVec3 axis_ref{};
    // After the matrix come a separator, the angle in degrees, another separator and the axis; bar
    // only swallows the separators.
    f >> bar >> angle >> bar >> axis_ref(1) >> axis_ref(2) >> axis_ref(3);
    RealVec3 axis{};
    float a = 0;
    Axis_Angle_Of_Rotation(M, axis, a);
    EXPECT_NEAR(a, angle, 2e-3);
    for (int32_t q = 1; q <= 3; ++q) EXPECT_NEAR(axis(q), axis_ref(q), 1e-5);
    ++n;
  }
  EXPECT_EQ(n, 30);
  struct Case {
    RealMat3 M;
    float angle;
    RealVec3 axis;
  };
  const float r2 = std::sqrt(2.0f);
  // The expected axes are not unit vectors. For the 90 degree turn the z value is M(1,2) - M(2,1)
  // = -1 - 1 = -2, so turning x into y gives an axis along -z. At 180 degrees the matrix is
  // symmetric and such differences vanish; there the values equal sqrt(M(i,i) + 1), for example
  // sqrt(2) for a diagonal element of 1. The last matrix has a trace just above 3, so (trace - 1)
  // / 2 slightly exceeds 1, outside the domain of the arc cosine, yet the angle must come out as
  // 0.
  for (const Case& c : {Case{Rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), 0.0f, RealVec3{0, 0, 0}},
                        Case{Rows({0, -1, 0, 1, 0, 0, 0, 0, 1}), 90.0f, RealVec3{0, 0, -2}},
                        Case{Rows({1, 0, 0, 0, -1, 0, 0, 0, -1}), 180.0f, RealVec3{r2, 0, 0}},
                        Case{Rows({0, 1, 0, 1, 0, 0, 0, 0, -1}), 180.0f, RealVec3{1, 1, 0}},
                        Case{Rows({1.0000005f, 0, 0, 0, 1.0000005f, 0, 0, 0, 1.0000005f}), 0.0f, RealVec3{0, 0, 0}}}) {
    RealVec3 axis{};
    // No case expects -1, so a call that leaves the angle unset is noticed.
    float a = -1;
    Axis_Angle_Of_Rotation(c.M, axis, a);
    EXPECT_NEAR(a, c.angle, 1e-4f);
    for (int32_t q = 1; q <= 3; ++q) EXPECT_NEAR(axis(q), c.axis(q), 1e-6f) << c.angle;
  }
}

// One point list: (label, x) entries.
POINT_LIST_TYPE Points(const std::vector<std::pair<std::string, RealVec3>>& p, int32_t room) {
  POINT_LIST_TYPE list;
  int32_t error = 0;
  // The room is the capacity of the list and may exceed the number of points, but it must not be
  // smaller, because the loop below fills one column per entry.
  Init_Point_List(room, list, error);
  list.Num_Points = static_cast<int32_t>(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    list.Labels(static_cast<int32_t>(i + 1)) = rt::fit(p[i].first, 20);
    for (int32_t q = 1; q <= 3; ++q) list.Coords(q, static_cast<int32_t>(i + 1)) = p[i].second(q);
  }
  return list;
}

TEST(Point_Lists, IntoANewCell) {
  const RealVec3 origin{};
  const POINT_LIST_TYPE a = Points({{"A", RealVec3{0.25f, 0.25f, 0.25f}}}, 1);
  struct Case {
    RealMat3 M;
    // The expected status is 0 on success and 2 when the output has too little room; the singular
    // matrix further down gives 1.
    int32_t room, status;
    std::vector<std::pair<std::string, float>> expected;  // label, x
  };
  // Doubling the a axis halves x and calls for a second copy one old cell further on: 0.25 / 2 =
  // 0.125 and (0.25 + 1) / 2 = 0.625. With room for one point the first copy is still stored and
  // only the status tells of the missing one.
  const RealMat3 identity = Rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), doubled = Rows({2, 0, 0, 0, 1, 0, 0, 0, 1});
  for (const Case& c : {Case{identity, 4, 0, {{"A_1", 0.25f}}},
                        Case{doubled, 4, 0, {{"A_1", 0.125f}, {"A_2", 0.625f}}},
                        Case{doubled, 1, 2, {{"A_1", 0.125f}}}}) {
    SCOPED_TRACE(c.room);
    // The caller sizes the output list; its capacity is what the status 2 case runs into.
    POINT_LIST_TYPE out = Points({}, c.room);
    out.Tags = 7;
    int32_t status = -1;
    Transform_Point_List(c.M, origin, a, out, status);
    EXPECT_EQ(status, c.status);
    ASSERT_EQ(out.Num_Points, static_cast<int32_t>(c.expected.size()));
    for (int32_t i = 1; i <= out.Num_Points; ++i) {
      EXPECT_EQ(rt::trim(out.Labels(i)), c.expected[static_cast<size_t>(i - 1)].first);
      EXPECT_NEAR(out.Coords(1, i), c.expected[static_cast<size_t>(i - 1)].second, 1e-6f);
      EXPECT_NEAR(out.Coords(2, i), 0.25f, 1e-6f);
      EXPECT_EQ(out.Tags(i), 7) << "the tags are not touched";
    }
  }
  // A singular matrix leaves the output alone; an empty input gives none.
  POINT_LIST_TYPE out = Points({{"keep", RealVec3{0.5f, 0.5f, 0.5f}}}, 2);
  // The first two rows of the matrix below are equal, so its determinant is zero and it has no
  // inverse.
  int32_t status = 0;
  Transform_Point_List(Rows({1, 0, 0, 1, 0, 0, 0, 0, 1}), origin, a, out, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.Num_Points, 1);
  EXPECT_EQ(rt::trim(out.Labels(1)), "keep");
  // The output still holds the point "keep" from the failed call, so a count of 0 shows that an
  // empty input clears the old result.
  Transform_Point_List(identity, origin, Points({}, 1), out, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.Num_Points, 0);
  // Blanks go; a label too long for "_" and the number is cut to fit it.
  POINT_LIST_TYPE lab = Points({{"Fe 1", RealVec3{0.1f, 0.2f, 0.3f}}, {"Abcdefghijklmnopqrst", RealVec3{0.6f, 0.2f, 0.3f}}}, 4);
  POINT_LIST_TYPE out2 = Points({}, 4);
  Transform_Point_List(identity, origin, lab, out2, status);
  ASSERT_EQ(out2.Num_Points, 2);
  // The number counts the points of the output list, not the copies of one label, which is why the
  // second label gets "_2". Labels hold 20 characters: "_2" takes two of them and leaves the first
  // 18 letters, up to "r".
  EXPECT_EQ(rt::trim(out2.Labels(1)), "Fe1_1");
  EXPECT_EQ(rt::trim(out2.Labels(2)), "Abcdefghijklmnopqr_2");
}

// The old atoms of the cctbx reference: label and its positions.
struct Setting_Case {
  // The group is that of the new setting: the test expands the result atoms with it before
  // comparing them with the orbits.
  std::string name, group;
  RealMat3 M{};
  RealVec3 origin{};
  ATOM_EQUIV_LIST_TYPE old_atoms;
  std::vector<std::array<float, 5>> orbits;  // x, y, z, multiplicity, occupancy
};

// A "C " line opens a case with its name, matrix, origin and group; "P " lines add old positions
// and "O " lines the expected orbits. If the file cannot be opened the result is empty, so callers
// have to check the number of cases.
std::vector<Setting_Case> Setting_Cases() {
  std::ifstream in(Fixture("setting_reference.txt"));
  std::vector<Setting_Case> cases;
  std::vector<std::pair<std::string, std::vector<RealVec3>>> atoms;
  // Positions are gathered first because the allocations need their final counts. As this writes
  // to the last case, it must run before the next one is appended, and once more after the loop
  // for the final case. Clearing the atoms keeps them from leaking into the next case.
  auto finish = [&]() {
    if (cases.empty()) return;
    Allocate_Atom_Equiv_List(static_cast<int32_t>(atoms.size()), cases.back().old_atoms);
    for (size_t k = 0; k < atoms.size(); ++k) {
      ATOM_EQUIV_TYPE& a = cases.back().old_atoms.Atoms(static_cast<int32_t>(k + 1));
      Allocate_Atom_Equiv(static_cast<int32_t>(atoms[k].second.size()), a);
      for (int32_t j = 1; j <= a.Mult; ++j) {
        a.Labels(j) = rt::fit(atoms[k].first, 20);
        for (int32_t q = 1; q <= 3; ++q) a.X(q, j) = atoms[k].second[static_cast<size_t>(j - 1)](q);
      }
    }
    atoms.clear();
  };
  for (std::string line; std::getline(in, line);) {
    // The length check matters because substr(2) throws on a line shorter than two characters,
    // such as a blank one.
    std::istringstream f(line.size() > 2 ? line.substr(2) : "");
    if (line.rfind("C ", 0) == 0) {
      finish();
      cases.emplace_back();
      std::string bar;
      f >> cases.back().name >> bar;
      for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 3; ++j) f >> cases.back().M(i, j);
      f >> bar >> cases.back().origin(1) >> cases.back().origin(2) >> cases.back().origin(3) >> bar;
      // Group symbols contain blanks, as in "P 1", so the rest of the line is taken whole; the
      // stream operator would stop after the first letter.
      std::getline(f, cases.back().group);
      cases.back().group = rt::trim(rt::adjustl(cases.back().group));
    } else if (line.rfind("P ", 0) == 0) {
      std::string label;
      RealVec3 x{};
      f >> label >> x(1) >> x(2) >> x(3);
      // Only neighbouring lines with the same label form one atom. A label that returns after a
      // different one starts a new atom.
      if (atoms.empty() || atoms.back().first != label) atoms.emplace_back(label, std::vector<RealVec3>{});
      atoms.back().second.push_back(x);
    } else if (line.rfind("O ", 0) == 0) {
      std::array<float, 5> o{};
      for (float& v : o) f >> v;
      cases.back().orbits.push_back(o);
    }
  }
  finish();
  return cases;
}

bool Same_Modulo_Cell(const RealVec3& a, const RealVec3& b) {
  for (int32_t q = 1; q <= 3; ++q) {
    // Subtracting the nearest integer makes positions on either side of a cell face agree: 0.99995
    // and 0.00005 differ by 0.9999, which becomes -0.0001 and lies within the tolerance.
    const float d = std::fabs(a(q) - b(q)) - std::floor(std::fabs(a(q) - b(q)) + 0.5f);
    if (std::fabs(d) > 2e-4f) return false;
  }
  return true;
}

class Setting_Change : public geometry_test::Scratch_Test {
 protected:
  void SetUp() override {
    // The base class has to create the scratch folder before it can become the working directory.
    // The move is needed because Change_Setting_SG writes its debug listing under a relative name.
    Scratch_Test::SetUp();
    here_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The old directory is restored before the base class deletes the scratch folder, so later
    // tests do not start in a folder that no longer exists.
    std::filesystem::current_path(here_);
    Scratch_Test::TearDown();
  }
  std::filesystem::path here_;
};

// Every orbit of the new structure is one result atom with cctbx's
// multiplicity and occupancy, with the convention "IT" and with the
// transposed matrix; the doubled cell gives the stem and the stem + "a".
TEST_F(Setting_Change, AgainstCctbx) {
  const std::vector<Setting_Case> cases = Setting_Cases();
  ASSERT_EQ(cases.size(), 2u) << "fixture missing";
  for (const Setting_Case& c : cases) {
    SCOPED_TRACE(c.name);
    SPACE_GROUP_TYPE group;
    Set_SpaceGroup(c.group, group);
    RealMat3 T{};
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) T(i, j) = c.M(j, i);
    // Form 0 passes the matrix as read with "IT"; form 1 names no convention and takes the
    // transpose. Form 2 shows that "iT" does not count as "IT" and also takes the transpose.
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(form);
      ATOM_LIST_TYPE result;
      // The error state is shared by all calls, so each form starts from a clean one.
      Reset_Geom_Error();
      if (form == 0) Change_Setting_SG(group, c.old_atoms, c.M, c.origin, result, "IT");
      if (form == 1) Change_Setting_SG(group, c.old_atoms, T, c.origin, result);
      if (form == 2) Change_Setting_SG(group, c.old_atoms, T, c.origin, result, "iT");
      ASSERT_FALSE(Geom_Error_State.error) << Geom_Error_State.message;
      ASSERT_EQ(result.Num_Atoms, static_cast<int32_t>(c.orbits.size()));
      std::vector<bool> matched(c.orbits.size(), false);
      for (int32_t i = 1; i <= result.Num_Atoms; ++i) {
        const ATOM_TYPE& at = result.Atoms(i);
        std::vector<RealVec3> images;
        int32_t count = 0;
        // The atom returned may be any member of its orbit, so all its images under the new group
        // are compared with the reference point. The matched flags let each reference orbit serve
        // once; with the equal counts asserted above, this makes the pairing one to one.
        Point_Orbit(at.X, group, count, images);
        bool found = false;
        for (size_t o = 0; o < c.orbits.size() && !found; ++o) {
          const RealVec3 ref{c.orbits[o][0], c.orbits[o][1], c.orbits[o][2]};
          for (const RealVec3& y : images)
            if (!matched[o] && Same_Modulo_Cell(y, ref)) {
              found = matched[o] = true;
              EXPECT_EQ(at.Mult, static_cast<int32_t>(c.orbits[o][3]));
              EXPECT_NEAR(at.Occ, c.orbits[o][4], 1e-6f);
              break;
            }
        }
        EXPECT_TRUE(found) << rt::trim(at.Label);
        EXPECT_TRUE(at.X(1) >= 0.0f && at.X(1) < 1.0f);
      }
      std::vector<std::string> labels;
      for (int32_t i = 1; i <= result.Num_Atoms; ++i) labels.push_back(rt::trim(result.Atoms(i).Label));
      const std::vector<std::string> want = c.name == "doubled"
                                                ? std::vector<std::string>{"Zr1", "Zr1a", "O1", "O1a", "O2", "O2a"}
                                                : std::vector<std::string>{"Zr1", "O1", "O2"};
      EXPECT_EQ(labels, want);
    }
  }
}

ATOM_EQUIV_LIST_TYPE One_Atom(const std::string& label, const RealVec3& x) {
  ATOM_EQUIV_LIST_TYPE list;
  // The list comes first, since the second allocation sizes the label and coordinate arrays of an
  // atom inside it.
  Allocate_Atom_Equiv_List(1, list);
  Allocate_Atom_Equiv(1, list.Atoms(1));
  list.Atoms(1).Labels(1) = rt::fit(label, 20);
  for (int32_t q = 1; q <= 3; ++q) list.Atoms(1).X(q, 1) = x(q);
  return list;
}

TEST_F(Setting_Change, DebugListingLettersAndFailures) {
  SPACE_GROUP_TYPE p1;
  Set_SpaceGroup("P 1", p1);
  ATOM_LIST_TYPE result;
  // The doubled cell: the position, then the copy by (1,0,0); the debug
  // switch given as false still writes the listing.
  Change_Setting_SG(p1, One_Atom("A_1", RealVec3{0.25f, 0.5f, 0.75f}), Rows({2, 0, 0, 0, 1, 0, 0, 0, 1}), RealVec3{},
                    result, "IT", false);
  ASSERT_FALSE(Geom_Error_State.error) << Geom_Error_State.message;
  EXPECT_EQ(File_Lines("similar_debug.lis"),
            File_Lines(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/setting_debug.txt"));
  ASSERT_EQ(result.Num_Atoms, 2);
  // The stem is the label up to the underscore, so "A_1" gives "A", and the second orbit adds the
  // letter "a".
  EXPECT_EQ(rt::trim(result.Atoms(1).Label), "A");
  EXPECT_EQ(rt::trim(result.Atoms(2).Label), "Aa");
  EXPECT_EQ(result.Atoms(1).Mult, 1);
  EXPECT_FLOAT_EQ(result.Atoms(1).Occ, 1.0f);

  // 28 orbits of one old atom: stem, a..z, then "a" again.
  std::filesystem::remove("similar_debug.lis");
  Change_Setting_SG(p1, One_Atom("O1_2", RealVec3{0.1f, 0.2f, 0.3f}), Rows({28, 0, 0, 0, 1, 0, 0, 0, 1}), RealVec3{},
                    result, "it");
  ASSERT_EQ(result.Num_Atoms, 28);
  EXPECT_FALSE(std::filesystem::exists("similar_debug.lis"));
  EXPECT_EQ(rt::trim(result.Atoms(1).Label), "O1");
  EXPECT_EQ(rt::trim(result.Atoms(2).Label), "O1a");
  EXPECT_EQ(rt::trim(result.Atoms(27).Label), "O1z");
  // Atoms 2 to 27 use up the 26 letters, so the letter wraps round and the label equals that of
  // atom 2: labels are not unique beyond 27 orbits.
  EXPECT_EQ(rt::trim(result.Atoms(28).Label), "O1a");

  // Translated copies closer than 0.002 to a stored point are dropped: in
  // the doubled cell the copies of x1 = 0.25 (at 0.625) and of x2 (at
  // x2/2 + 1/2) fall 0.0019 (dropped) or 0.0021 (kept) from the stored points.
  for (const auto& [x2, atoms] : {std::pair{-0.7462f, 2}, std::pair{-0.7458f, 4}}) {
    ATOM_EQUIV_LIST_TYPE two;
    Allocate_Atom_Equiv_List(1, two);
    Allocate_Atom_Equiv(2, two.Atoms(1));
    two.Atoms(1).Labels(1) = rt::fit("C", 20);
    for (int32_t j = 1; j <= 2; ++j) {
      two.Atoms(1).X(1, j) = j == 1 ? 0.25f : x2;
      two.Atoms(1).X(2, j) = 0.5f;
      two.Atoms(1).X(3, j) = 0.75f;
    }
    Change_Setting_SG(p1, two, Rows({2, 0, 0, 0, 1, 0, 0, 0, 1}), RealVec3{}, result, "IT");
    EXPECT_EQ(result.Num_Atoms, atoms) << x2;
  }

  // |det| 1.00005 is no enlargement: no translated copies.
  Change_Setting_SG(p1, One_Atom("B", RealVec3{0.1f, 0.2f, 0.3f}), Rows({1.00005f, 0, 0, 0, 1, 0, 0, 0, 1}),
                    RealVec3{}, result, "IT");
  EXPECT_EQ(result.Num_Atoms, 1);

  // A singular matrix and an empty old list fail with the result empty.
  Change_Setting_SG(p1, One_Atom("B", RealVec3{}), Rows({1, 0, 0, 1, 0, 0, 0, 0, 1}), RealVec3{}, result, "IT");
  EXPECT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(rt::trim(Geom_Error_State.message), "Inversion Matrix Failed on: Change_Setting_SG");
  // The previous call left one atom in the result, so this shows that a failure empties it.
  EXPECT_EQ(result.Num_Atoms, 0);
  Reset_Geom_Error();
  ATOM_EQUIV_LIST_TYPE none;
  Change_Setting_SG(p1, none, Rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), RealVec3{}, result);
  EXPECT_EQ(rt::trim(Geom_Error_State.message), " Error allocating PL for        0 values");
  EXPECT_EQ(result.Num_Atoms, 0);
  // A debug listing that cannot be created is reported.
  Reset_Geom_Error();
  std::filesystem::remove("similar_debug.lis");
  // A directory now occupies the name of the listing, so it cannot be opened as a file for
  // writing.
  std::filesystem::create_directory("similar_debug.lis");
  Change_Setting_SG(p1, One_Atom("B", RealVec3{}), Rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), RealVec3{}, result, "IT", true);
  EXPECT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(result.Num_Atoms, 0);
}

// The orbits of a point list: numbered by their first point, lattice
// offsets ignored.
TEST(Point_Orbits, NumberedInOrderOfTheirFirstPoint) {
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("P -1", g);
  POINT_LIST_TYPE p = Points({{"a", RealVec3{0.1f, 0.2f, 0.3f}},
                              {"b", RealVec3{0.5f, 0.5f, 0.5f}},
                              {"c", RealVec3{0.9f, 0.8f, 0.7f}},
                              {"d", RealVec3{1.1f, 0.2f, 0.3f}}},
                             5);
  // The list has room for five points but holds four. Presetting the tags shows that the unused
  // fifth one is reset to 0 as well.
  p.Tags = 9;
  // Inversion takes "a" to (-0.1, -0.2, -0.3), which is "c" after adding one cell along each axis,
  // and "d" is "a" moved by one cell along x. The point "b" maps onto itself plus a lattice
  // offset, so it forms orbit 2 alone.
  Assign_Point_Orbits(g, p);
  EXPECT_EQ(p.Tags(1), 1);
  EXPECT_EQ(p.Tags(2), 2);
  EXPECT_EQ(p.Tags(3), 1);
  EXPECT_EQ(p.Tags(4), 1);
  EXPECT_EQ(p.Tags(5), 0);
}

}  // namespace
}  // namespace zorl
