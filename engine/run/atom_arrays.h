// ATOM_ARRAYS: the atoms of all phases in one list of 830 slots (the atoms of phase k follow those
// of phases 1 to k-1, counted by Nat of PHASE_SETTINGS; no first-atom index is stored), each with
// its label, species, integer codes, the 80 refinable slots (value, code as written,
// refined-parameter number, multiplier; slot-major: all atoms' slot s side by side) and the
// form-factor object and orbital records, plus the scattering species of each atom in each
// pattern.
//
// Filled by the control-file reader, the code handling and initial values, the listing writer
// (site multiplicities, radii) and the refinement cycle (refined values). Read by the
// structure-factor routines, the refinement cycle, the listing writer, the output writers and the
// control-file writer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run/store_registry.h"
#include "runtime/array.h"

namespace brovenix {

// A form-factor object of a SASH atom: the kind ("ylmp" or "klj"), up to 12
// terms with their index triples, and the matrix (by columns) from Cartesian
// components to the set's local frame.
struct HARMONIC_SET_Record {
  std::string Kind = std::string(4, ' ');
  int32_t N_Terms = 0;
  rt::FArray<int32_t, 3, 12> Terms{};
  rt::FArray<float, 3, 3> Frame{};
  friend bool operator==(const HARMONIC_SET_Record&, const HARMONIC_SET_Record&) = default;
};

// The orbital record of a MULT, DIPO, QUAD, HXAP or DISP atom: the text flag
// (-1 when the second line did not read as four reals, or the frame given by
// atoms), the line's text, six integers, four reals (rotation angle and axis)
// and the rotation (by columns) to the atom's local orthogonal frame.
struct Orbital_Record {
  int32_t Text_Flag = 0;
  std::string Text = std::string(80, ' ');
  rt::FArray<int32_t, 6> Integers{};
  rt::FArray<float, 4> Reals{};
  rt::FArray<float, 3, 3> Rotation{};
  friend bool operator==(const Orbital_Record&, const Orbital_Record&) = default;
};

template <>
struct Record_Traits<HARMONIC_SET_Record> {
  static constexpr const char* name = "HARMONIC_SET_Record";
  static constexpr int64_t data_bytes = 4 + 4 + 36 * 4 + 9 * 4;
  static bool equal(const HARMONIC_SET_Record& a, const HARMONIC_SET_Record& b) { return a == b; }
  static void scribble(HARMONIC_SET_Record& r) { r.N_Terms = 7; }
};
template <>
struct Record_Traits<Orbital_Record> {
  static constexpr const char* name = "Orbital_Record";
  static constexpr int64_t data_bytes = 4 + 80 + 6 * 4 + 4 * 4 + 9 * 4;
  static bool equal(const Orbital_Record& a, const Orbital_Record& b) { return a == b; }
  static void scribble(Orbital_Record& r) { r.Text_Flag = -1; }
};

struct ATOM_ARRAYS_Type {
  rt::FixedArray<std::string, Atom_Dim> ATOM_LABEL;  // also Atom, the label
  rt::FixedArray<std::string, Atom_Dim> Typ;  // the species; also ATOM_SPECIES (text), Fftype, Ntyp
  rt::FixedArray<std::string, Atom_Dim> ATOM_INFO_TEXT;  // also Atom_Info_Text, ATOM_COMMENT
  rt::FixedArray<int32_t, Atom_Dim> Mag;  // also ATOM_MAG_KIND, Imag, Max_Qcoeff, KIND
  rt::FixedArray<int32_t, Atom_Dim> Vek;  // also ATOM_VEK_DEG, Ikv, DEG
  rt::FixedArray<int32_t, Atom_Dim> In;  // ATOM_IN_FIN
  rt::FixedArray<int32_t, Atom_Dim> Fin;
  rt::FixedArray<int32_t, Atom_Dim> N_t;  // also ATOM_N_T
  rt::FixedArray<int32_t, Atom_Dim> N_type;
  rt::FixedArray<int32_t, Atom_Dim> Spc;  // also ATOM_SPC
  rt::FixedArray<int32_t, Atom_Dim> SITE_MULT;  // also Mult
  rt::FixedArray<float, Atom_Dim> ATOM_COV_RADIUS;
  rt::FixedArray<float, Atom_Dim> SITE_OCC;
  // slot-major; also ATOM_PARAMS, ATOM_VALUE, P1..P80, ORBITAL_PARAMETERS (slots 19-50)
  rt::FixedArray<float, Atom_Dim, rt::Dim<1, Max_Atom_Slots>> ATOM_PAR;
  rt::FixedArray<float, Atom_Dim, rt::Dim<1, Max_Atom_Slots>> ATOM_CODE;  // the code words as written
  rt::FixedArray<int32_t, Atom_Dim, rt::Dim<1, Max_Atom_Slots>> ATOM_NUM;  // also ATOM_PAR_NUM, ATOM_PARNUM
  rt::FixedArray<float, Atom_Dim, rt::Dim<1, Max_Atom_Slots>> ATOM_PAR_MULT;
  rt::FixedArray<int32_t, Atom_Dim> ORBITAL_INDEX;  // the atom's orbital record
  int32_t N_HARMONIC_SET{};
  // also FORM_FACTOR_OBJECT, the SASH records
  rt::FixedArray<HARMONIC_SET_Record, rt::Dim<1, 50>> HARMONIC_SET;
  int32_t N_ORBITAL_RECORD{};
  rt::FixedArray<Orbital_Record, rt::Dim<1, 50>> ORBITAL_RECORD;  // also MULTIPOLE_RECORD, ORBITAL_ARRAYS
  // per pattern: the scattering-species number (1 to 30, 0 none) and a second integer
  rt::FixedArray<int32_t, Atom_Dim, rt::Dim<1, 2>, Pattern_Dim> ATOM_SPECIES;

  ATOM_ARRAYS_Type();
  // Every field back to its initial value, in place.
  void reset();

  template <class V>
  void visit(V& v) {
    v.text("ATOM_LABEL", ATOM_LABEL, 6);
    v.text("Typ", Typ, 4);
    v.text("ATOM_INFO_TEXT", ATOM_INFO_TEXT, 80);
    v.field("Mag", Mag);
    v.field("Vek", Vek);
    v.field("In", In);
    v.field("Fin", Fin);
    v.field("N_t", N_t);
    v.field("N_type", N_type);
    v.field("Spc", Spc);
    v.field("SITE_MULT", SITE_MULT);
    v.field("ATOM_COV_RADIUS", ATOM_COV_RADIUS);
    v.field("SITE_OCC", SITE_OCC);
    v.field("ATOM_PAR", ATOM_PAR);
    v.field("ATOM_CODE", ATOM_CODE);
    v.field("ATOM_NUM", ATOM_NUM);
    v.field("ATOM_PAR_MULT", ATOM_PAR_MULT);
    v.field("ORBITAL_INDEX", ORBITAL_INDEX);
    v.field("N_HARMONIC_SET", N_HARMONIC_SET);
    v.record("HARMONIC_SET", HARMONIC_SET);
    v.field("N_ORBITAL_RECORD", N_ORBITAL_RECORD);
    v.record("ORBITAL_RECORD", ORBITAL_RECORD);
    v.field("ATOM_SPECIES", ATOM_SPECIES);
  }
};
// Held on the heap for the whole program: the store is too large for a copy
// on the stack, and reset() works in place. Its constructor writes it whole,
// in large pages.
inline ATOM_ARRAYS_Type& ATOM_ARRAYS = New_Written_Store<ATOM_ARRAYS_Type>();

}  // namespace brovenix
