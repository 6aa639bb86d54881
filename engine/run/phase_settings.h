// PHASE_SETTINGS: the settings of the problem's phases (16 slots): items of the phase lines,
// command switches, symmetry, cell, magnetic description, propagation vectors, size and strain
// models, soft constraints, symmetry modes, and the per-phase-and-pattern values that stay with
// the phase (SX_STATS_ARRAYS among them), plus the run-wide magnetic tables (basis functions,
// magnetic domain sets). The number of phases Nph is held with RUN_ARRAYS.
//
// Filled by the control-file reader, the code handling and initial values, the listing writer
// (normalisers, counts) and the structure-factor routines (cache flags). Read by the profile,
// structure-factor and refinement routines, the listing writer, the output writers and the
// control-file writer.
#pragma once

#include <cstdint>
#include <string>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/run/store_registry.h"
#include "runtime/array.h"

namespace brovenix {

// The superspace records of a phase are declared by the superspace library;
// until they land the phase holds them as opaque pointers that it does not own.
struct ESSGROUP_TYPE;
struct KVECT_INFO_TYPE;
struct SREFLECT_LIST_TYPE;

// One line of a phase's V_MODES or M_MODES block.
struct Vector_Mode_Record {
  int32_t Nm = 0;                      // amplitude number within the block
  std::string Atm = std::string(6, ' ');     // atom label
  std::string Irrep = std::string(14, ' ');  // 14 characters (12 in one reading; the larger kept)
  float Coeff = 0.0f;
  rt::FArray<float, 3> Vector{};       // Vx Vy Vz (fractional) or Mx My Mz (along the cell axes)
  friend bool operator==(const Vector_Mode_Record&, const Vector_Mode_Record&) = default;
};

// One line of a phase's O_MODES block.
struct Scalar_Mode_Record {
  int32_t Nm = 0;  // amplitude number, counted within the occupational amplitudes
  std::string Atm = std::string(6, ' ');
  std::string Irrep = std::string(14, ' ');
  float Occ_funct = 0.0f;
  friend bool operator==(const Scalar_Mode_Record&, const Scalar_Mode_Record&) = default;
};

template <>
struct Record_Traits<Vector_Mode_Record> {
  static constexpr const char* name = "Vector_Mode_Record";
  static constexpr int64_t data_bytes = 4 + 6 + 14 + 4 + 12;
  static bool equal(const Vector_Mode_Record& a, const Vector_Mode_Record& b) { return a == b; }
  static void scribble(Vector_Mode_Record& r) { r.Nm = 7; }
  static void mark(Vector_Mode_Record& r, int32_t seed) { r.Nm = seed; }
};
template <>
struct Record_Traits<Scalar_Mode_Record> {
  static constexpr const char* name = "Scalar_Mode_Record";
  static constexpr int64_t data_bytes = 4 + 6 + 14 + 4;
  static bool equal(const Scalar_Mode_Record& a, const Scalar_Mode_Record& b) { return a == b; }
  static void scribble(Scalar_Mode_Record& r) { r.Nm = 7; }
  static void mark(Scalar_Mode_Record& r, int32_t seed) { r.Nm = seed; }
};
// The group records are compared by their identifying numbers and symbols,
// counts and every list they own (what a reset or a phase copy must carry).
template <>
struct Record_Traits<zorl::SPACE_GROUP_TYPE> {
  static constexpr const char* name = "SPACE_GROUP_TYPE";
  static constexpr int64_t data_bytes = sizeof(zorl::SPACE_GROUP_TYPE);  // fixed part; the lists come on top
  static bool equal(const zorl::SPACE_GROUP_TYPE& a, const zorl::SPACE_GROUP_TYPE& b) {
    return a.Number == b.Number && a.HM_Symbol == b.HM_Symbol && a.Hall_Symbol == b.Hall_Symbol &&
           a.Num_Lattice_Points == b.Num_Lattice_Points && a.Num_Reduced_Ops == b.Num_Reduced_Ops &&
           a.Multiplicity == b.Multiplicity && a.Centre_Code == b.Centre_Code &&
           a.Lattice_Vectors == b.Lattice_Vectors && a.Ops == b.Ops && a.Op_Texts == b.Op_Texts &&
           a.Wyckoff_Info == b.Wyckoff_Info;
  }
  static void scribble(zorl::SPACE_GROUP_TYPE& r) { r.Number = 7; }
  // A number and an operator list of seed operators (a list the record owns).
  static void mark(zorl::SPACE_GROUP_TYPE& r, int32_t seed) {
    r.Number = seed;
    r.Multiplicity = seed;
    r.Ops.allocate(std::max(seed, 1));
    r.Ops(1).Translation(1) = static_cast<float>(seed);
  }
};
template <>
struct Record_Traits<zorl::MAGNETIC_SPACE_GROUP_TYPE> {
  static constexpr const char* name = "MAGNETIC_SPACE_GROUP_TYPE";
  static constexpr int64_t data_bytes = sizeof(zorl::MAGNETIC_SPACE_GROUP_TYPE);
  static bool equal(const zorl::MAGNETIC_SPACE_GROUP_TYPE& a, const zorl::MAGNETIC_SPACE_GROUP_TYPE& b) {
    return a.Shubnikov_Number == b.Shubnikov_Number && a.BNS_Symbol == b.BNS_Symbol && a.OG_Symbol == b.OG_Symbol &&
           a.Cell_Known == b.Cell_Known && a.NumOps == b.NumOps && a.Multiplicity == b.Multiplicity &&
           a.Centred == b.Centred && a.Latt == b.Latt && a.aLatt == b.aLatt && a.Ops == b.Ops && a.MOps == b.MOps;
  }
  static void scribble(zorl::MAGNETIC_SPACE_GROUP_TYPE& r) { r.Shubnikov_Number = 7; }
  static void mark(zorl::MAGNETIC_SPACE_GROUP_TYPE& r, int32_t seed) { r.Shubnikov_Number = seed; }
};
template <>
struct Record_Traits<zorl::CELL_TYPE> {
  static constexpr const char* name = "CELL_TYPE";
  // Eight 3-vectors, six 3x3 matrices, three reals and the 2-character frame code.
  static constexpr int64_t data_bytes = 8 * 12 + 6 * 36 + 3 * 4 + 2;
  static bool equal(const zorl::CELL_TYPE& a, const zorl::CELL_TYPE& b) {
    return a.Lengths == b.Lengths && a.Angles == b.Angles && a.Length_Flags == b.Length_Flags &&
           a.Angle_Flags == b.Angle_Flags && a.Length_Sigmas == b.Length_Sigmas &&
           a.Angle_Sigmas == b.Angle_Sigmas && a.Recip_Lengths == b.Recip_Lengths &&
           a.Recip_Angles == b.Recip_Angles && a.GD == b.GD && a.GR == b.GR && a.Cr_Orth_cel == b.Cr_Orth_cel &&
           a.Orth_Cr_cel == b.Orth_Cr_cel && a.BL_M == b.BL_M && a.BL_Minv == b.BL_Minv && a.Volume == b.Volume &&
           a.Volume_Sigma == b.Volume_Sigma && a.Recip_Volume == b.Recip_Volume && a.CarType == b.CarType;
  }
  static void scribble(zorl::CELL_TYPE& r) { r.Volume = 7.5f; }
  static void mark(zorl::CELL_TYPE& r, int32_t seed) { r.Volume = static_cast<float>(seed); }
};

struct PHASE_SETTINGS_Type {
  rt::FixedArray<std::string, Phase_Dim> PHASE_NAME;  // the phase's name and title line
  rt::FixedArray<std::string, rt::Dim<1, 20>, Phase_Dim> CMD_LINES;  // the command lines
  rt::FixedArray<int32_t, Phase_Dim> N_CMD_LINES;
  // atoms of the phase (830 over all phases); no first-atom index is stored
  rt::FixedArray<int32_t, Phase_Dim> Nat;
  rt::FixedArray<int32_t, Phase_Dim> Dis;
  rt::FixedArray<int32_t, Phase_Dim> Ang;
  rt::FixedArray<int32_t, Phase_Dim> Mom;
  rt::FixedArray<int32_t, Phase_Dim> Jbt;  // also JBT
  rt::FixedArray<int32_t, Phase_Dim> Isy;
  rt::FixedArray<int32_t, Phase_Dim> Str;
  rt::FixedArray<int32_t, Phase_Dim> Furth;
  rt::FixedArray<float, Phase_Dim> ATZ;
  rt::FixedArray<int32_t, Phase_Dim> Nvk;  // held as a non-negative number
  // "Y" when Nvk was given negative; the propagation-vector flag, the negative-Nvk mark
  rt::FixedArray<std::string, Phase_Dim> K_Augmented;
  rt::FixedArray<int32_t, Phase_Dim> More;
  rt::FixedArray<int32_t, Phase_Dim> Jvi;
  rt::FixedArray<int32_t, Phase_Dim> Jdi;
  rt::FixedArray<int32_t, Phase_Dim> Hel;
  rt::FixedArray<int32_t, Phase_Dim> Sol;
  rt::FixedArray<int32_t, Phase_Dim> Ter;
  rt::FixedArray<int32_t, Phase_Dim> N_Domains;
  rt::FixedArray<bool, Phase_Dim> MAG_ONLY;  // also MAG_ONLY_FLAG
  rt::FixedArray<bool, Phase_Dim> NUC_ONLY;  // also NUC_ONLY_FLAG
  rt::FixedArray<bool, Phase_Dim> MAG_MERGE;
  rt::FixedArray<bool, Phase_Dim> EFF_MOMENT;  // also Eff_Moment
  rt::FixedArray<bool, Phase_Dim> SAVE_MAG_STRF;  // also Save_Mag_Strf
  rt::FixedArray<bool, Phase_Dim> CONTENT_GIVEN;  // the content switch
  rt::FixedArray<bool, Phase_Dim> SYMMETRY_BLOCK;  // the symmetry-block switch, the keyword-symmetry flag
  rt::FixedArray<bool, Phase_Dim> SUPERSPACE_PHASE;  // also Superspace_Phase, the superspace switch
  // the Mag symmetry switch, the magnetic-symmetry-below flag
  rt::FixedArray<bool, Phase_Dim> MAG_GROUP_FLAG;
  rt::FixedArray<bool, Phase_Dim> HALL_SYMBOL_GIVEN;  // the Hall-symbol flag
  rt::FixedArray<bool, Phase_Dim> Chiral_Fraction_On;  // the chirality switch, the chiral-fraction flag
  rt::FixedArray<int32_t, rt::Dim<1, 3>, Phase_Dim> DENS_GRID;  // the density-map grid
  rt::FixedArray<bool, Phase_Dim> Reference_Cell_Given;
  rt::FixedArray<float, rt::Dim<1, 6>, Phase_Dim> Reference_Cell;
  rt::FixedArray<int32_t, Phase_Dim> LAYER_AXIS;  // 0 none, 1 to 3
  // the angles of rigid-group atoms with DEG 1 or more are held in radians (the
  // reader leaves them in degrees; the control-file writer turns them back)
  rt::FixedArray<bool, Phase_Dim> Rigid_Angles_In_Radians;
  rt::FixedArray<int32_t, Phase_Dim> Supercell_Order;
  rt::FixedArray<int32_t, Phase_Dim> Mag_Domain_Set;  // the phase's magnetic-domain set, 0 none
  rt::OnDemandArray<std::string, Phase_Dim, Pattern_Dim> HKL_FILE{std::string(512, ' ')};  // the reflection-file names
  rt::FixedArray<int32_t, Phase_Dim> HKL_PHASE;  // the phase number in the reflection files
  rt::FixedArray<float, Phase_Dim> BV_Max_dst;  // the bond-valence request
  rt::FixedArray<float, Phase_Dim> BV_Max_ang_dst;  // the largest distance for angles
  rt::FixedArray<std::string, Phase_Dim> BV_Text;
  rt::FixedArray<int32_t, Phase_Dim> N_cations;
  rt::FixedArray<int32_t, Phase_Dim> N_anions;
  rt::FixedArray<float, Phase_Dim> BV_Tol;
  rt::FixedArray<std::string, rt::Dim<1, 30>, Phase_Dim> Cation_Names;
  rt::FixedArray<std::string, rt::Dim<1, 30>, Phase_Dim> Anion_Names;
  rt::FixedArray<std::string, Phase_Dim> SPG_SYMBOL;
  rt::FixedArray<int32_t, Phase_Dim> SPG_KIND;  // the symbol's kind
  rt::OnDemandArray<std::string, rt::Dim<1, 7680>, Phase_Dim> SYM_LINES;  // the stored symmetry lines, empty until written
  rt::FixedArray<int32_t, Phase_Dim> N_SYM_LINES;
  rt::FixedArray<const ESSGROUP_TYPE*, Phase_Dim> PHASE_SSG;  // also SUPERSPACEGROUP_TYPE record
  rt::FixedArray<const KVECT_INFO_TYPE*, Phase_Dim> PHASE_KVECT;
  rt::FixedArray<const SREFLECT_LIST_TYPE*, Phase_Dim> PHASE_SREFLECT;  // the superspace reflection list
  // The phase's space group and magnetic space group; assignment copies every
  // part of a record (the operator lists included), so a phase copy shares nothing.
  rt::FixedArray<zorl::SPACE_GROUP_TYPE, Phase_Dim> PHASE_SPG;
  rt::FixedArray<zorl::MAGNETIC_SPACE_GROUP_TYPE, Phase_Dim> PHASE_MAG_GROUP;
  rt::FixedArray<zorl::CELL_TYPE, Phase_Dim> PHASE_CELL;
  // copy of Cr_Orth_cel, by columns
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 3>, Phase_Dim> CRYST_TO_CART;
  // copy of Orth_Cr_cel, by columns
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 3>, Phase_Dim> CART_TO_CRYST;
  // Tabulated form factor of the phase (abscissa s_j, value f_j), the points
  // of the last species block with table lines; read by FIT_SCATT_COEFF.
  rt::FixedArray<float, rt::Dim<1, 60>, Phase_Dim> FF_TABLE_S;
  rt::FixedArray<float, rt::Dim<1, 60>, Phase_Dim> FF_TABLE_F;
  rt::FixedArray<int32_t, Phase_Dim> Nsym;  // also NumOps
  rt::FixedArray<int32_t, Phase_Dim> Cen;
  rt::FixedArray<int32_t, Phase_Dim> Laue;  // the Laue-class number 1 to 14
  rt::FixedArray<int32_t, Phase_Dim> MagMat;  // also Ireps
  rt::FixedArray<int32_t, Phase_Dim> N_Bas;
  rt::FixedArray<int32_t, rt::Dim<1, 12>, Phase_Dim> Ci_Imag_Flag;  // the Ci indicators
  rt::FixedArray<int32_t, Phase_Dim> N_D_Matrices;
  // the rotation-index table; the M and D matrix numbers
  rt::OnDemandArray<int32_t, rt::Dim<1, 8>, rt::Dim<1, 384>, Phase_Dim> MagMatIndex;
  // the translations (in cycles)
  rt::OnDemandArray<float, rt::Dim<1, 8>, rt::Dim<1, 384>, Phase_Dim> MagMatPhase;
  // entry Nsym+1 for the completing inversion, hence 385
  rt::FixedArray<int32_t, rt::Dim<1, 385>, Phase_Dim> Time_Reversal;
  rt::FixedArray<int32_t, Phase_Dim> Time_Reversal_Mode;
  // the magnetic structure is centrosymmetric (1), is not (-1), not stated (0)
  rt::FixedArray<int32_t, Phase_Dim> MAG_CENTRE;
  rt::FixedArray<float, Phase_Dim> SF_FACTOR;  // also Centring_Factor
  rt::FixedArray<int32_t, Phase_Dim> SF_FACTOR_SQ;  // also Centring_Factor_Sq
  rt::FixedArray<float, Phase_Dim> OCC_NORM;  // also PhaseOccNorm, the occupancy normaliser
  // the soft distance constraints
  rt::OnDemandArray<std::string, rt::Dim<1, 2>, rt::Dim<1, 500>, Phase_Dim> DIST_LABELS{std::string(6, ' ')};
  rt::OnDemandArray<int32_t, rt::Dim<1, 2>, rt::Dim<1, 500>, Phase_Dim> DIST_ATOMS;
  // the soft angle constraints
  rt::OnDemandArray<std::string, rt::Dim<1, 3>, rt::Dim<1, 500>, Phase_Dim> ANGLE_LABELS{std::string(6, ' ')};
  rt::OnDemandArray<int32_t, rt::Dim<1, 3>, rt::Dim<1, 500>, Phase_Dim> ANGLE_ATOMS;
  rt::OnDemandArray<std::string, rt::Dim<1, 500>, Phase_Dim> MOMENT_LABELS{std::string(6, ' ')};  // the soft moment constraints
  rt::FixedArray<int32_t, Phase_Dim> N_DIST_RESTRAINTS;
  rt::FixedArray<int32_t, Phase_Dim> N_ANGLE_RESTRAINTS;
  // the values of the soft constraints: signed rotation index and translation of the
  // relating operation, then value and standard deviation
  rt::OnDemandArray<int32_t, rt::Dim<1, 500>, Phase_Dim> DIST_ROT;
  rt::OnDemandArray<float, rt::Dim<1, 3>, rt::Dim<1, 500>, Phase_Dim> DIST_TRANS;
  rt::OnDemandArray<float, rt::Dim<1, 2>, rt::Dim<1, 500>, Phase_Dim> DIST_VALUE;
  rt::OnDemandArray<int32_t, rt::Dim<1, 2>, rt::Dim<1, 500>, Phase_Dim> ANGLE_ROT;
  rt::OnDemandArray<float, rt::Dim<1, 3>, rt::Dim<1, 2>, rt::Dim<1, 500>, Phase_Dim> ANGLE_TRANS;
  rt::OnDemandArray<float, rt::Dim<1, 2>, rt::Dim<1, 500>, Phase_Dim> ANGLE_VALUE;
  rt::OnDemandArray<float, rt::Dim<1, 2>, rt::Dim<1, 500>, Phase_Dim> MOMENT_VALUE;
  rt::OnDemandArray<std::string, rt::Dim<1, 500>, Phase_Dim> MOMENT_WORD{std::string(14, ' ')};
  // the operator table of the structure-factor routines: signed index into the table of 36
  // rotations and the translation of each kept operator
  rt::FixedArray<int32_t, rt::Dim<1, 384>, Phase_Dim> SYM_ROT_INDEX;
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 384>, Phase_Dim> SYM_TRANS;
  rt::FixedArray<bool, Phase_Dim> EXPLICIT_OPS;  // the group was built from the whole operator list
  rt::FixedArray<int32_t, Phase_Dim> Strain_Model;  // Strain-Model
  rt::FixedArray<int32_t, Phase_Dim> Size_Model;  // Size-Model
  rt::FixedArray<int32_t, Phase_Dim> ModS;
  rt::FixedArray<int32_t, Phase_Dim> Ext_Model;  // Ext-Model
  rt::FixedArray<std::string, Phase_Dim> CELL_INFO_TEXT;
  // the axial microstrain vector and its squared reciprocal length
  rt::FixedArray<float, rt::Dim<1, 4>, Phase_Dim> STRAIN_DIR;
  // the platelet-needle vector and its squared reciprocal length
  rt::FixedArray<float, rt::Dim<1, 4>, Phase_Dim> SIZE_DIR;
  // the shift axis and its squared reciprocal length
  rt::FixedArray<float, rt::Dim<1, 4>, Phase_Dim> SHIFT_DIR;
  rt::FixedArray<int32_t, Phase_Dim> N_SIZE_COND;  // at most 10
  rt::FixedArray<int32_t, rt::Dim<1, 3>, rt::Dim<1, 10>, Phase_Dim> SIZE_COND_INT;
  rt::FixedArray<float, rt::Dim<1, 5>, rt::Dim<1, 10>, Phase_Dim> SIZE_COND_REAL;
  rt::FixedArray<int32_t, Phase_Dim> N_SHIFT_COND;  // at most 10
  rt::FixedArray<int32_t, rt::Dim<1, 5>, rt::Dim<1, 10>, Phase_Dim> SHIFT_COND;
  // the multiple-cell transformation
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 3>, Phase_Dim> CELL_TRANSFORM;
  rt::FixedArray<float, rt::Dim<1, 3>, Phase_Dim> CELL_ORIGIN;
  // the propagation vectors (also Prop_Vector); vector capacity not stated: 24 chosen
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 24>, Phase_Dim> PVK;
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 24>, Phase_Dim> PVK_CODE;
  rt::FixedArray<int32_t, rt::Dim<1, 3>, rt::Dim<1, 24>, Phase_Dim> PVK_PARNUM;
  rt::FixedArray<int32_t, rt::Dim<1, 24>, Phase_Dim> KVEC_NUM;
  rt::FixedArray<int32_t, rt::Dim<1, 24>, Phase_Dim> K_Equiv_Minus_K;
  rt::FixedArray<int32_t, Phase_Dim> Last_Named_Slot;  // also the special-reflection slot offset
  // the stored parameter names, also the TLS parameter names
  rt::OnDemandArray<std::string, rt::Dim<98, 1800>, Phase_Dim> PAR_NAMES{std::string(14, ' ')};
  rt::FixedArray<int32_t, Phase_Dim> SSG_NK;  // modulation vectors of the superspace group
  rt::FixedArray<int32_t, rt::Dim<1, 3>, Phase_Dim> SSG_NHARM;  // nharm
  rt::FixedArray<float, rt::Dim<1, 3>, Phase_Dim> SSG_SINTL_LIM;  // sintl_lim
  rt::FixedArray<bool, Phase_Dim> SSG_INDEXED;
  rt::FixedArray<int32_t, Phase_Dim> N_Harmonics;
  rt::FixedArray<bool, Phase_Dim> Special_Group_Phase;
  rt::FixedArray<bool, Phase_Dim> NO_DERIV_PHASE;  // also Unrefined_Phase, PHASE_UNREFINED
  rt::FixedArray<bool, Phase_Dim> MAGNETIC_ATOMS_FLAG;
  rt::FixedArray<bool, Phase_Dim> PHASE_EXCLUDED;  // also PHASE_OMITTED
  rt::FixedArray<int32_t, Phase_Dim> PHASE_ANISO_LEVEL;  // also ANISO_LEVEL
  rt::FixedArray<int32_t, Phase_Dim> Npar_Phase;
  rt::FixedArray<int32_t, Phase_Dim> SF_Ready;
  rt::FixedArray<int32_t, Phase_Dim> MomentsReady;  // also MOMENTS_READY
  rt::FixedArray<int32_t, Phase_Dim> ModesApplied;  // also MODES_READY
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 48>, Phase_Dim> Mom_Cryst;  // also MOM_CRYST
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 48>, Phase_Dim> Mom_Cryst_Sigma;  // also MOM_CRYST_SIG
  // the chemical-content table (30 entries); "global" in one reading, per phase in another: per
  // phase kept
  rt::FixedArray<int32_t, rt::Dim<1, 30>, Phase_Dim> CONTENT_Z;
  rt::FixedArray<float, rt::Dim<1, 30>, Phase_Dim> CONTENT_N;
  rt::FixedArray<int32_t, Phase_Dim> N_CONTENT;
  rt::FixedArray<int32_t, Phase_Dim> N_vector_modes;  // also MODE_VECTOR_COUNT
  rt::FixedArray<int32_t, Phase_Dim> N_mag_vector_modes;
  rt::FixedArray<int32_t, Phase_Dim> N_scalar_modes;
  rt::Array<Vector_Mode_Record, 2> VECTOR_MODES;
  rt::Array<Vector_Mode_Record, 2> MAG_VECTOR_MODES;
  rt::Array<Scalar_Mode_Record, 2> SCALAR_MODES;
  rt::FixedArray<bool, Phase_Dim> Has_Occupational_Modes;  // also OCC_MODES_FLAG
  rt::FixedArray<int32_t, Phase_Dim> N_amplitudes;  // also MODE_COUNT, N_AMPLITUDES
  rt::FixedArray<int32_t, Phase_Dim> N_mag_amplitudes;  // also N_MAG_AMPLITUDES
  rt::FixedArray<int32_t, Phase_Dim> N_occ_amplitudes;
  rt::OnDemandArray<float, rt::Dim<1, Max_Phase_Slots>, Phase_Dim> Mode_Amplitude;  // also MODE_AMPLITUDE
  // also MODE_PAR_NUM, AMP_PARNUM
  rt::OnDemandArray<int32_t, rt::Dim<1, Max_Phase_Slots>, Phase_Dim> Mode_Amplitude_Code;
  // also MODE_CODE (the real code whose sign is used)
  rt::OnDemandArray<float, rt::Dim<1, Max_Phase_Slots>, Phase_Dim> Mode_Amplitude_Mult;
  rt::FixedArray<int32_t, Phase_Dim> MODE_FLAG;
  // bounds of the displacive and of the magnetic amplitudes, applied only when given
  rt::FixedArray<float, Phase_Dim> Max_Amplitude;
  rt::FixedArray<bool, Phase_Dim> Max_Amplitude_Given;
  rt::FixedArray<float, Phase_Dim> Max_Mag_Amplitude;
  rt::FixedArray<bool, Phase_Dim> Max_Mag_Amplitude_Given;
  // some magnetic (occupational) amplitude is non-zero and refined
  rt::FixedArray<bool, Phase_Dim> Mag_Amplitudes_Nonzero;
  rt::FixedArray<bool, Phase_Dim> Occ_Amplitudes_Nonzero;
  // per displacive amplitude: the single-mode structures the mode-file writer produces
  // (negative none, 0 or more one; entry 1 of 2 or -2 one per representation); the
  // control-file writer's per-mode MODE_FLAG
  rt::OnDemandArray<int32_t, rt::Dim<1, 830>, Phase_Dim> Single_Mode_Switch;
  // run-wide: a mode phase, and occupational basis functions, were read (never cleared by a problem)
  bool Modes_In_Use{};
  bool Occ_Modes_In_Use{};
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Ph_Shift;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Num_ScaleFact;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> naxes;  // at most 5
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> N_Int_steps;
  // the data kind, 2 flipping ratios; named once per run in one reading, per phase and pattern (the
  // larger) kept
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> itypd;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> ipow;
  // the type code of the integrated data read for the phase
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> INT_DATA_KIND;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> dlim;  // the user dmin
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> dmin_mag;  // the magnetic dmin
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> Phase_Lambda;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> NREF_SX;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> N_Listed_Ref;  // the count of listed reflections
  // the base position of listed-reflection parameters
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Listed_Ref_Base;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> SA_NREF_PHASE;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Nobserv;  // SX_STATS_ARRAYS
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Nobs_Fund;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Nobs_Sat;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF_Fund;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF_Sat;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF2;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF2_Fund;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF2_Sat;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF2w;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF2w_Fund;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SumF2w_Sat;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> MeanVariance;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> RF2_Intens;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> Chi2_Intens;
  // flipping ratios read as integrated data: sum of |R| and of w R^2 over the
  // observed ones (the other sums of the reader are the fields above)
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SUM_FLIP;
  // the direct lower and upper limits of a, b, c, alpha, beta, gamma kept
  // when the listing made them limits of the internal cell parameters; the
  // control-file writer gives them back
  rt::FixedArray<float, rt::Dim<1, 2>, rt::Dim<1, 6>, Phase_Dim> LIMIT_CELL;
  rt::FixedArray<bool, Phase_Dim> LIMIT_CELL_SET;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> SUM_W_FLIP2;
  int32_t N_Irreps_Total{};  // the representations over all phases, at most 9
  rt::OnDemandArray<float, rt::Dim<1, 3>, rt::Dim<1, 12>, rt::Dim<1, 9>, rt::Dim<1, 384>> BASR;
  rt::OnDemandArray<float, rt::Dim<1, 3>, rt::Dim<1, 12>, rt::Dim<1, 9>, rt::Dim<1, 384>> BASI;
  rt::FixedArray<int32_t, rt::Dim<1, 3>> MD_N_Domains;  // MAGNETIC_DOMAIN_SETS, three sets
  rt::FixedArray<bool, rt::Dim<1, 3>> MD_Chirality;  // the two-value flag
  rt::FixedArray<bool, rt::Dim<1, 3>> MD_Twin;  // TWIN
  rt::FixedArray<bool, rt::Dim<1, 3>> MD_Translation;  // MAGDOMT
  rt::FixedArray<int32_t, rt::Dim<1, 3>, rt::Dim<1, 3>, rt::Dim<1, 24>, rt::Dim<1, 3>> MD_Matrix;
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 24>, rt::Dim<1, 3>> MD_Trans;
  rt::FixedArray<float, rt::Dim<1, 24>, rt::Dim<1, 3>> Pop_MagD;
  rt::FixedArray<float, rt::Dim<1, 24>, rt::Dim<1, 3>> Pop_Chir_MagD;
  rt::FixedArray<float, rt::Dim<1, 24>, rt::Dim<1, 3>> Pop_MagD_Code;
  rt::FixedArray<float, rt::Dim<1, 24>, rt::Dim<1, 3>> Pop_Chir_MagD_Code;
  rt::FixedArray<float, rt::Dim<1, 24>, rt::Dim<1, 3>> Pop_MagD_ParNum;  // parameter numbers held as reals
  rt::FixedArray<float, rt::Dim<1, 24>, rt::Dim<1, 3>> Pop_Chir_MagD_ParNum;

  PHASE_SETTINGS_Type();
  // Every field back to its initial value, in place.
  void reset();

  template <class V>
  void visit(V& v) {
    v.text("PHASE_NAME", PHASE_NAME, 164);
    v.text("CMD_LINES", CMD_LINES, 132);
    v.field("N_CMD_LINES", N_CMD_LINES);
    v.field("Nat", Nat);
    v.field("Dis", Dis);
    v.field("Ang", Ang);
    v.field("Mom", Mom);
    v.field("Jbt", Jbt);
    v.field("Isy", Isy);
    v.field("Str", Str);
    v.field("Furth", Furth);
    v.field("ATZ", ATZ);
    v.field("Nvk", Nvk);
    v.text("K_Augmented", K_Augmented, 1, "N");
    v.field("More", More);
    v.field("Jvi", Jvi);
    v.field("Jdi", Jdi);
    v.field("Hel", Hel);
    v.field("Sol", Sol);
    v.field("Ter", Ter);
    v.field("N_Domains", N_Domains);
    v.field("MAG_ONLY", MAG_ONLY);
    v.field("NUC_ONLY", NUC_ONLY);
    v.field("MAG_MERGE", MAG_MERGE);
    v.field("EFF_MOMENT", EFF_MOMENT);
    v.field("SAVE_MAG_STRF", SAVE_MAG_STRF);
    v.field("CONTENT_GIVEN", CONTENT_GIVEN);
    v.field("SYMMETRY_BLOCK", SYMMETRY_BLOCK);
    v.field("SUPERSPACE_PHASE", SUPERSPACE_PHASE);
    v.field("MAG_GROUP_FLAG", MAG_GROUP_FLAG);
    v.field("HALL_SYMBOL_GIVEN", HALL_SYMBOL_GIVEN);
    v.field("Chiral_Fraction_On", Chiral_Fraction_On);
    v.field("DENS_GRID", DENS_GRID);
    v.field("Reference_Cell_Given", Reference_Cell_Given);
    v.field("Reference_Cell", Reference_Cell);
    v.field("LAYER_AXIS", LAYER_AXIS);
    v.field("Rigid_Angles_In_Radians", Rigid_Angles_In_Radians);
    v.field("Supercell_Order", Supercell_Order);
    v.field("Mag_Domain_Set", Mag_Domain_Set);
    v.text("HKL_FILE", HKL_FILE, 512);
    v.field("HKL_PHASE", HKL_PHASE);
    v.field("BV_Max_dst", BV_Max_dst);
    v.field("BV_Max_ang_dst", BV_Max_ang_dst);
    v.text("BV_Text", BV_Text, 3);
    v.field("N_cations", N_cations);
    v.field("N_anions", N_anions);
    v.field("BV_Tol", BV_Tol);
    v.text("Cation_Names", Cation_Names, 4);
    v.text("Anion_Names", Anion_Names, 4);
    v.text("SPG_SYMBOL", SPG_SYMBOL, 20);
    v.field("SPG_KIND", SPG_KIND);
    v.lines("SYM_LINES", SYM_LINES, 256);
    v.field("N_SYM_LINES", N_SYM_LINES);
    v.opaque("PHASE_SSG", PHASE_SSG, "ESSGROUP_TYPE");
    v.opaque("PHASE_KVECT", PHASE_KVECT, "KVECT_INFO_TYPE");
    v.opaque("PHASE_SREFLECT", PHASE_SREFLECT, "SREFLECT_LIST_TYPE");
    v.record("PHASE_SPG", PHASE_SPG);
    v.record("PHASE_MAG_GROUP", PHASE_MAG_GROUP);
    v.record("PHASE_CELL", PHASE_CELL);
    v.field("CRYST_TO_CART", CRYST_TO_CART);
    v.field("CART_TO_CRYST", CART_TO_CRYST);
    v.field("FF_TABLE_S", FF_TABLE_S);
    v.field("FF_TABLE_F", FF_TABLE_F);
    v.field("Nsym", Nsym);
    v.field("Cen", Cen);
    v.field("Laue", Laue);
    v.field("MagMat", MagMat);
    v.field("N_Bas", N_Bas);
    v.field("Ci_Imag_Flag", Ci_Imag_Flag);
    v.field("N_D_Matrices", N_D_Matrices);
    v.field("MagMatIndex", MagMatIndex);
    v.field("MagMatPhase", MagMatPhase);
    v.field("Time_Reversal", Time_Reversal);
    v.field("Time_Reversal_Mode", Time_Reversal_Mode);
    v.field("MAG_CENTRE", MAG_CENTRE);
    v.field("SF_FACTOR", SF_FACTOR, float{1.0f});
    v.field("SF_FACTOR_SQ", SF_FACTOR_SQ, int32_t{1});
    v.field("OCC_NORM", OCC_NORM, float{1.0f});
    v.text("DIST_LABELS", DIST_LABELS, 6);
    v.field("DIST_ATOMS", DIST_ATOMS);
    v.text("ANGLE_LABELS", ANGLE_LABELS, 6);
    v.field("ANGLE_ATOMS", ANGLE_ATOMS);
    v.text("MOMENT_LABELS", MOMENT_LABELS, 6);
    v.field("N_DIST_RESTRAINTS", N_DIST_RESTRAINTS);
    v.field("N_ANGLE_RESTRAINTS", N_ANGLE_RESTRAINTS);
    v.field("DIST_ROT", DIST_ROT);
    v.field("DIST_TRANS", DIST_TRANS);
    v.field("DIST_VALUE", DIST_VALUE);
    v.field("ANGLE_ROT", ANGLE_ROT);
    v.field("ANGLE_TRANS", ANGLE_TRANS);
    v.field("ANGLE_VALUE", ANGLE_VALUE);
    v.field("MOMENT_VALUE", MOMENT_VALUE);
    v.text("MOMENT_WORD", MOMENT_WORD, 14);
    v.field("SYM_ROT_INDEX", SYM_ROT_INDEX);
    v.field("SYM_TRANS", SYM_TRANS);
    v.field("EXPLICIT_OPS", EXPLICIT_OPS);
    v.field("Strain_Model", Strain_Model);
    v.field("Size_Model", Size_Model);
    v.field("ModS", ModS);
    v.field("Ext_Model", Ext_Model);
    v.text("CELL_INFO_TEXT", CELL_INFO_TEXT, 80);
    v.field("STRAIN_DIR", STRAIN_DIR);
    v.field("SIZE_DIR", SIZE_DIR);
    v.field("SHIFT_DIR", SHIFT_DIR);
    v.field("N_SIZE_COND", N_SIZE_COND);
    v.field("SIZE_COND_INT", SIZE_COND_INT);
    v.field("SIZE_COND_REAL", SIZE_COND_REAL);
    v.field("N_SHIFT_COND", N_SHIFT_COND);
    v.field("SHIFT_COND", SHIFT_COND);
    v.field("CELL_TRANSFORM", CELL_TRANSFORM);
    v.field("CELL_ORIGIN", CELL_ORIGIN);
    v.field("PVK", PVK);
    v.field("PVK_CODE", PVK_CODE);
    v.field("PVK_PARNUM", PVK_PARNUM);
    v.field("KVEC_NUM", KVEC_NUM);
    v.field("K_Equiv_Minus_K", K_Equiv_Minus_K);
    v.field("Last_Named_Slot", Last_Named_Slot, int32_t{97});
    v.text("PAR_NAMES", PAR_NAMES, 14);
    v.field("SSG_NK", SSG_NK);
    v.field("SSG_NHARM", SSG_NHARM);
    v.field("SSG_SINTL_LIM", SSG_SINTL_LIM);
    v.field("SSG_INDEXED", SSG_INDEXED);
    v.field("N_Harmonics", N_Harmonics);
    v.field("Special_Group_Phase", Special_Group_Phase);
    v.field("NO_DERIV_PHASE", NO_DERIV_PHASE);
    v.field("MAGNETIC_ATOMS_FLAG", MAGNETIC_ATOMS_FLAG);
    v.field("PHASE_EXCLUDED", PHASE_EXCLUDED);
    v.field("PHASE_ANISO_LEVEL", PHASE_ANISO_LEVEL);
    v.field("Npar_Phase", Npar_Phase);
    v.field("SF_Ready", SF_Ready);
    v.field("MomentsReady", MomentsReady);
    v.field("ModesApplied", ModesApplied);
    v.field("Mom_Cryst", Mom_Cryst);
    v.field("Mom_Cryst_Sigma", Mom_Cryst_Sigma);
    v.field("CONTENT_Z", CONTENT_Z);
    v.field("CONTENT_N", CONTENT_N);
    v.field("N_CONTENT", N_CONTENT);
    v.field("N_vector_modes", N_vector_modes);
    v.field("N_mag_vector_modes", N_mag_vector_modes);
    v.field("N_scalar_modes", N_scalar_modes);
    v.alloc("VECTOR_MODES", VECTOR_MODES, "1:N_vector_modes,phase");
    v.alloc("MAG_VECTOR_MODES", MAG_VECTOR_MODES, "1:N_mag_vector_modes,phase");
    v.alloc("SCALAR_MODES", SCALAR_MODES, "1:N_scalar_modes,phase");
    v.field("Has_Occupational_Modes", Has_Occupational_Modes);
    v.field("N_amplitudes", N_amplitudes);
    v.field("N_mag_amplitudes", N_mag_amplitudes);
    v.field("N_occ_amplitudes", N_occ_amplitudes);
    v.field("Mode_Amplitude", Mode_Amplitude);
    v.field("Mode_Amplitude_Code", Mode_Amplitude_Code);
    v.field("Mode_Amplitude_Mult", Mode_Amplitude_Mult);
    v.field("MODE_FLAG", MODE_FLAG);
    v.field("Max_Amplitude", Max_Amplitude);
    v.field("Max_Amplitude_Given", Max_Amplitude_Given);
    v.field("Max_Mag_Amplitude", Max_Mag_Amplitude);
    v.field("Max_Mag_Amplitude_Given", Max_Mag_Amplitude_Given);
    v.field("Mag_Amplitudes_Nonzero", Mag_Amplitudes_Nonzero);
    v.field("Occ_Amplitudes_Nonzero", Occ_Amplitudes_Nonzero);
    v.field("Single_Mode_Switch", Single_Mode_Switch);
    v.field("Modes_In_Use", Modes_In_Use);
    v.field("Occ_Modes_In_Use", Occ_Modes_In_Use);
    v.field("Ph_Shift", Ph_Shift);
    v.field("Num_ScaleFact", Num_ScaleFact);
    v.field("naxes", naxes);
    v.field("N_Int_steps", N_Int_steps);
    v.field("itypd", itypd);
    v.field("ipow", ipow);
    v.field("INT_DATA_KIND", INT_DATA_KIND);
    v.field("dlim", dlim);
    v.field("dmin_mag", dmin_mag);
    v.field("Phase_Lambda", Phase_Lambda);
    v.field("NREF_SX", NREF_SX);
    v.field("N_Listed_Ref", N_Listed_Ref);
    v.field("Listed_Ref_Base", Listed_Ref_Base);
    v.field("SA_NREF_PHASE", SA_NREF_PHASE);
    v.field("Nobserv", Nobserv);
    v.field("Nobs_Fund", Nobs_Fund);
    v.field("Nobs_Sat", Nobs_Sat);
    v.field("SumF", SumF);
    v.field("SumF_Fund", SumF_Fund);
    v.field("SumF_Sat", SumF_Sat);
    v.field("SumF2", SumF2);
    v.field("SumF2_Fund", SumF2_Fund);
    v.field("SumF2_Sat", SumF2_Sat);
    v.field("SumF2w", SumF2w);
    v.field("SumF2w_Fund", SumF2w_Fund);
    v.field("SumF2w_Sat", SumF2w_Sat);
    v.field("MeanVariance", MeanVariance);
    v.field("RF2_Intens", RF2_Intens);
    v.field("Chi2_Intens", Chi2_Intens);
    v.field("SUM_FLIP", SUM_FLIP);
    v.field("SUM_W_FLIP2", SUM_W_FLIP2);
    v.field("LIMIT_CELL", LIMIT_CELL);
    v.field("LIMIT_CELL_SET", LIMIT_CELL_SET);
    v.field("N_Irreps_Total", N_Irreps_Total);
    v.field("BASR", BASR);
    v.field("BASI", BASI);
    v.field("MD_N_Domains", MD_N_Domains);
    v.field("MD_Chirality", MD_Chirality);
    v.field("MD_Twin", MD_Twin);
    v.field("MD_Translation", MD_Translation);
    v.field("MD_Matrix", MD_Matrix);
    v.field("MD_Trans", MD_Trans);
    v.field("Pop_MagD", Pop_MagD);
    v.field("Pop_Chir_MagD", Pop_Chir_MagD);
    v.field("Pop_MagD_Code", Pop_MagD_Code);
    v.field("Pop_Chir_MagD_Code", Pop_Chir_MagD_Code);
    v.field("Pop_MagD_ParNum", Pop_MagD_ParNum);
    v.field("Pop_Chir_MagD_ParNum", Pop_Chir_MagD_ParNum);
  }
};
// Held on the heap for the whole program: the store is too large for a copy
// on the stack, and reset() works in place. Its constructor writes it whole,
// in large pages. The arrays of features most jobs never use (stored
// symmetry lines, the restraints, the modes' amplitudes and single-mode
// switches, basis functions, magnetic matrices) are arrays on demand, which
// take storage only when a job writes them: the store then fits in one large
// page (under 2 MB; with the restraints and modes it took two).
inline PHASE_SETTINGS_Type& PHASE_SETTINGS = New_Written_Store<PHASE_SETTINGS_Type>();

}  // namespace brovenix
