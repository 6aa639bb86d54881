// Atom records and lists: defaults, allocation and its failure, release, the
// atoms report and the 639-byte unformatted atom record read back field by field.
#include <gtest/gtest.h>

#include "crystlib/atoms/tests/atoms_test_support.h"
#include "crystlib/atoms/zorl_atoms.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace atoms_test;

// Follows atom records from their defaults through allocation and release to the report and the
// unformatted file. expect_default_atom holds the one set of defaults that new, reset and freshly
// allocated atoms must share. For the binary format, numbered_atom fills a record with
// recognisable values, write_list_file writes the list to a scratch file, and expect_record reads
// the bytes back in file order. One test changes the global Atom_List_Byte_Cap and must set it
// back to 0 for the tests after it.
void expect_default_atom(const ATOM_TYPE& a) {
  EXPECT_EQ(a.Label, std::string(20, ' '));
  EXPECT_EQ(a.Chem_Symbol, "  ");
  EXPECT_EQ(a.Form_Symbol, "    ");
  EXPECT_EQ(a.Wyckoff, ".");
  EXPECT_TRUE(a.Active);
  EXPECT_EQ(a.Z, 0);
  EXPECT_EQ(a.Mult, 0);
  EXPECT_EQ(a.X, RealVec3{});
  EXPECT_EQ(a.Moment_Xyz_Sigma, RealVec3{});
  EXPECT_EQ(a.X_Code, IntVec3{});
  EXPECT_EQ(a.Occ, 0.0f);
  EXPECT_EQ(a.Biso, 0.0f);
  EXPECT_EQ(a.Ueq, 0.0f);
  EXPECT_EQ(a.U_Type, "none");
  EXPECT_EQ(a.Displacement_Type, "isotr");
  EXPECT_EQ(a.U_Sigma, RealAtomVec6{});
  EXPECT_EQ(a.Free_Vars, (rt::FArray<float, 25>{}));
  EXPECT_EQ(a.Index, (rt::FArray<int32_t, 5>{}));
  EXPECT_EQ(a.Info, rt::fit("None", 80));
  EXPECT_EQ(a.Magnetic_Form_Index, 0);
}

TEST(AtomRecord, InitAtomRestoresEveryDefault) {
  ATOM_TYPE a;
  // Checked before any change, so that the defaults of construction and those of Init_Atom are
  // tested separately.
  expect_default_atom(a);
  a.Label = "Fe1";
  a.Wyckoff = "a";
  a.Active = false;
  a.Z = 26;
  a.X(2) = 0.25f;
  a.Moment_Xyz_Sigma(3) = 0.1f;
  a.Occ = 1.0f;
  a.U_Type = "beta";
  a.Displacement_Type = "aniso";
  a.Free_Vars(25) = 3.0f;
  a.Index(1) = 4;
  a.Info = "x";
  a.Magnetic_Form_Index = 12;
  Init_Atom(a);
  expect_default_atom(a);
}

TEST(AtomList, AllocateGivesDefaultAtomsAndReleasesTheOldOnes) {
  ATOM_LIST_TYPE list;
  // Allocate_Atom_List stores only 0 or -1, so starting from 99 proves that the status was
  // written.
  int32_t status = 99;
  Allocate_Atom_List(3, list, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(list.Num_Atoms, 3);
  ASSERT_EQ(list.Atoms.size(), 3);
  for (int i = 1; i <= 3; ++i) expect_default_atom(list.Atoms(i));

  // Marks an atom of the old list; a default atom 1 after the next call shows that nothing was
  // carried over.
  list.Atoms(1).Label = rt::fit("O1", 20);
  Allocate_Atom_List(2, list, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(list.Num_Atoms, 2);
  expect_default_atom(list.Atoms(1));

  // A count of zero or less is not an error: the old atoms are released and the status is 0.
  for (int32_t n : {0, -4}) {
    Allocate_Atom_List(n, list, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.Num_Atoms, 0);
    EXPECT_EQ(list.Atoms.size(), 0);
  }
}

TEST(AtomList, FailedAllocationLeavesAnEmptyListAndStatusMinusOne) {
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(2, list);
  // Room for ten records makes a request for eleven fail by the cap test, without having to
  // exhaust memory.
  Atom_List_Byte_Cap = 10 * sizeof(ATOM_TYPE);
  int32_t status = 0;
  Allocate_Atom_List(11, list, &status);
  // Zero switches the cap off. It is global, so a value left here would limit later allocations
  // too.
  Atom_List_Byte_Cap = 0;
  EXPECT_EQ(status, -1);
  // The two atoms allocated at the start are gone as well, because the old list is released before
  // the new size is tested.
  EXPECT_EQ(list.Num_Atoms, 0);
  EXPECT_FALSE(list.Atoms.allocated());
  // Within the cap the same call succeeds.
  Allocate_Atom_List(11, list, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(list.Num_Atoms, 11);
}

TEST(AtomList, RemoveReleasesTheAtomsAndEmptiesTheCount) {
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(4, list);
  Remove_Atom_List(list);
  EXPECT_FALSE(list.Atoms.allocated());
  EXPECT_EQ(list.Num_Atoms, 0);
  Remove_Atom_List(list);  // releasing an empty list is harmless
  EXPECT_EQ(list.Num_Atoms, 0);
}

// An atom with a distinct value in every field of the record.
ATOM_TYPE numbered_atom(float base) {
  ATOM_TYPE a;
  a.Label = rt::fit("Fe1_label_of_twenty", 20);
  a.Chem_Symbol = "Fe";
  a.Form_Symbol = "FE3+";
  a.Wyckoff = "b";
  a.Active = false;
  a.Z = 26;
  a.Mult = 4;
  // v grows by one with each float stored, so swapped fields compare unequal. The values are whole
  // numbers small enough to be exact in a float, which allows comparison with EXPECT_EQ.
  float v = base;
  // Values are interleaved by component: with base 1, X is 1, 4, 7 and X_Sigma is 2, 5, 8. The
  // file stores each array whole, so a writer that mixed the two layouts would fail.
  for (int i = 1; i <= 3; ++i) a.X(i) = v++, a.X_Sigma(i) = v++, a.X_Multiplier(i) = v++, a.X_Code(i) = 100 + i;
  // These arrays are not part of the record; their negative values occur in no other field and
  // would stand out if written.
  for (int i = 1; i <= 3; ++i) a.Moment_Xyz(i) = -1.0f, a.Moment_Xyz_Sigma(i) = -2.0f;
  a.Occ = v++, a.Occ_Sigma = v++, a.Occ_Multiplier = v++, a.Occ_Code = 201;
  a.Biso = v++, a.Biso_Sigma = v++, a.Biso_Multiplier = v++, a.Biso_Code = 202;
  a.U_Type = "u_ij";
  a.Displacement_Type = "aniso";
  for (int i = 1; i <= 6; ++i) a.U(i) = v++, a.U_Sigma(i) = v++, a.U_Multiplier(i) = v++, a.U_Code(i) = 300 + i;
  a.Ueq = v++;
  a.Charge = v++;
  a.Moment = v++;
  for (int i = 1; i <= 5; ++i) a.Index(i) = 400 + i;
  a.Num_Free_Vars = 7;
  for (int i = 1; i <= 25; ++i) a.Free_Vars(i) = v++, a.Free_Var_Multipliers(i) = v++, a.Free_Var_Codes(i) = 500 + i;
  a.Info = "Some information";
  a.Magnetic_Form_Index = 9;
  return a;
}

// Reads one 639-byte atom record in the field order of the file format and
// compares every item with the atom.
void expect_record(ByteReader& r, const ATOM_TYPE& a) {
  // The start is remembered so that the length check at the end works for a record anywhere in the
  // file.
  const size_t start = r.at();
  EXPECT_EQ(r.text(20), rt::fit(a.Label, 20));
  EXPECT_EQ(r.text(2), a.Chem_Symbol);
  EXPECT_EQ(r.text(4), rt::fit(a.Form_Symbol, 4));
  EXPECT_EQ(r.i32(), a.Active ? -1 : 0);
  EXPECT_EQ(r.i32(), a.Z);
  EXPECT_EQ(r.i32(), a.Mult);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.f32(), a.X(i));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.f32(), a.X_Sigma(i));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.f32(), a.X_Multiplier(i));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.i32(), a.X_Code(i));
  EXPECT_EQ(r.f32(), a.Occ);
  EXPECT_EQ(r.f32(), a.Occ_Sigma);
  EXPECT_EQ(r.f32(), a.Occ_Multiplier);
  EXPECT_EQ(r.i32(), a.Occ_Code);
  EXPECT_EQ(r.f32(), a.Biso);
  EXPECT_EQ(r.f32(), a.Biso_Sigma);
  EXPECT_EQ(r.f32(), a.Biso_Multiplier);
  EXPECT_EQ(r.i32(), a.Biso_Code);
  EXPECT_EQ(r.text(4), a.U_Type);
  EXPECT_EQ(r.text(5), a.Displacement_Type);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.f32(), a.U(i));
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.f32(), a.U_Sigma(i));
  // Ueq sits between U_Sigma and U_Multiplier, so the four arrays of six are not contiguous in the
  // file.
  EXPECT_EQ(r.f32(), a.Ueq);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.f32(), a.U_Multiplier(i));
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.i32(), a.U_Code(i));
  EXPECT_EQ(r.f32(), a.Charge);
  EXPECT_EQ(r.f32(), a.Moment);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.i32(), a.Index(i));
  EXPECT_EQ(r.i32(), a.Num_Free_Vars);
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(r.f32(), a.Free_Vars(i));
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(r.f32(), a.Free_Var_Multipliers(i));
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(r.i32(), a.Free_Var_Codes(i));
  EXPECT_EQ(r.text(80), rt::fit(a.Info, 80));
  // The texts take 20 + 2 + 4 + 4 + 5 + 80 = 115 bytes and the 131 numbers 4 bytes each, 524 in
  // all, which makes 639.
  EXPECT_EQ(r.at() - start, 639u);
}

std::string write_list_file(const ATOM_LIST_TYPE& list, const std::string& name) {
  const std::string file = scratch(name);
  // Stream access adds no record markers, so the file size is exactly that of the items written.
  // Replace discards a file left by an earlier run.
  rt::open(31, {.file = file, .status = rt::Status::Replace, .form = rt::Form::Unformatted,
                .access = rt::Access::Stream});
  Write_Atom_List_Unformatted(list, 31);
  // The unit is closed before the file is read back, so that no buffered output is missing, and
  // unit 31 is free for the next call.
  rt::close(31);
  return read_file(file);
}

TEST(AtomListUnformatted, CountThen639BytesPerAtomInFieldOrder) {
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(3, list);
  list.Atoms(1) = numbered_atom(1.0f);
  // Atom 3 counts from 1000 and atom 2 keeps its defaults, so records written twice or in the
  // wrong order are noticed.
  list.Atoms(3) = numbered_atom(1000.0f);
  list.Atoms(3).Active = true;
  const std::string bytes = write_list_file(list, "atoms3.bin");
  ASSERT_EQ(bytes.size(), 4u + 639u * 3);
  ByteReader r(bytes);
  EXPECT_EQ(r.i32(), 3);
  expect_record(r, list.Atoms(1));
  expect_record(r, list.Atoms(2));  // the default atom
  expect_record(r, list.Atoms(3));
}

TEST(AtomListUnformatted, DiagramDummyAtomAndEmptyList) {
  // The one atom of the size/strain diagram file: defaults with label "Fedum"
  // and symbols "Fe".
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(1, list);
  list.Atoms(1).Label = rt::fit("Fedum", 20);
  list.Atoms(1).Chem_Symbol = "Fe";
  list.Atoms(1).Form_Symbol = rt::fit("Fe", 4);
  const std::string bytes = write_list_file(list, "fedum.bin");
  ASSERT_EQ(bytes.size(), 643u);
  std::string want;
  // Appends the integer's bytes in memory order, which matches the little-endian file on a
  // little-endian machine.
  auto put_i = [&](int32_t v) { want.append(reinterpret_cast<const char*>(&v), 4); };
  put_i(1);
  want += rt::fit("Fedum", 20) + "Fe" + "Fe  ";
  // The default atom is active, and true is stored as -1.
  put_i(-1);
  // Z and Mult, nine floats and three codes for X, and the eight Occ and Biso items: 22 numbers,
  // 88 bytes. Zero has the same all-zero bytes as an integer and as a float.
  want += std::string(2 * 4 + 9 * 4 + 3 * 4 + 8 * 4, '\0');  // items 5 to 18
  want += "none";
  want += "isotr";
  // 19 floats from U to U_Multiplier, 6 codes, Charge and Moment, 5 indices with Num_Free_Vars,
  // and 75 free-variable items: 108 numbers, 432 bytes.
  want += std::string(19 * 4 + 6 * 4 + 2 * 4 + 6 * 4 + 75 * 4, '\0');  // items 21 to 32
  want += rt::fit("None", 80);
  EXPECT_EQ(bytes, want);

  Remove_Atom_List(list);
  // An empty list still writes its count, so the file is four zero bytes and not empty.
  EXPECT_EQ(write_list_file(list, "empty.bin"), std::string(4, '\0'));
}

TEST(AtomListInfo, ReportListsEveryAtomAndTheAnisotropicOnes) {
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(2, list);
  list.Atoms(1).Label = rt::fit("Ba1", 20);
  list.Atoms(1).Form_Symbol = "BA  ";
  list.Atoms(1).X(1) = 0.125f;
  list.Atoms(1).Biso = 0.5f;
  list.Atoms(1).Occ = 1.0f;
  list.Atoms(1).Mult = 8;
  list.Atoms(2).Label = rt::fit("O2", 20);
  list.Atoms(2).Form_Symbol = "O   ";
  list.Atoms(2).Displacement_Type = "aniso";
  list.Atoms(2).U_Type = "u_ij";
  list.Atoms(2).U(1) = 0.01f;
  const std::string file = scratch("info.txt");
  rt::open(32, {.file = file, .status = rt::Status::Replace});
  Write_Atom_List_Info(list, 32);
  rt::close(32);
  const std::string text = read_file(file);
  EXPECT_NE(text.find("Atoms information:"), std::string::npos);
  // The spacing is part of the check: the titles must end in the same columns as the numbers of
  // the row below.
  EXPECT_NE(text.find("   Atom                 Spec        x/a        y/b        z/c      Biso       Occ      Mom   Charge  Mult"),
            std::string::npos);
  EXPECT_NE(text.find("   Ba1                  BA      0.12500    0.00000    0.00000   0.50000   1.00000    0.000    0.000     8"),
            std::string::npos)
      << text;
  // This heading is written only when at least one atom is anisotropic, here O2.
  EXPECT_NE(text.find("Anisotropic displacement parameters:"), std::string::npos);
  EXPECT_NE(text.find("   O2                   u_ij    0.01000   0.00000"), std::string::npos) << text;
  // Ba1 keeps the type "isotr" and must not reach the second table, where its row would start like
  // this. Its row in the first table cannot match, because "BA" follows the label there.
  EXPECT_EQ(text.find("   Ba1                  none"), std::string::npos) << "isotropic atom listed as anisotropic";
}

}  // namespace
