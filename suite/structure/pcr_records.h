// The engine's control file as the suite writes and reads it: the header
// record `tpcrhead`, the per-phase refinement values `TPcrJob`, their
// defaults, the instrument presets of the parameter file PcrPar.ini and the
// state of the control-file unit (flags and refinement-code numbering).
#pragma once
#include <string>
#include <vector>

#include "suite/structure/structure_arrays.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

// The header of one control file.
struct tpcrhead {
  std::string Comm;
  int32_t Job = 0, Npr = 0, Nph = 0, Nba = 0, Nex = 0, Nsc = 0, Nor = 0, Ilo = 0, Ias = 0, Res = 0, Prf = 0, Ins = 0;
  std::string ResolutionFile;
  double Lambda1 = 0, Lambda2 = 0, Ratio = 0, Bkpos = 0, Wdt = 0, Cthm = 0, muR = 0, AsyLim = 0, Rpolarz = 0;
  int32_t NCY = 0;
  double Eps = 0, Relax = 0;
  double Thmin = 0, Step = 0, Thmax = 0;
  double PSD = 0, Sent0 = 0;
  int32_t NRefined = 0;
  double Zero = 0, Sycos = 0, ZeroCode = 0, SycosCode = 0;
  Array1<double, 24> Background;
  int32_t NBack = 0;
};

// The scattering-type codes of the atoms (1..MaxAtoms), kept on the heap so
// that a TPcrJob is small to hold and cheap to move; copies are deep.
class TypeCodeTable {
public:
  TypeCodeTable() : v_(static_cast<size_t>(MaxAtoms)) {}
  ShortText<4>& operator[](int i) { return v_[Index(i)]; }
  const ShortText<4>& operator[](int i) const { return v_[Index(i)]; }
  void Clear() { v_.assign(static_cast<size_t>(MaxAtoms), ShortText<4>()); }

private:
  static size_t Index(int i) {
    Array1<char, MaxAtoms>::Check(i);
    return static_cast<size_t>(i - 1);
  }
  std::vector<ShortText<4>> v_;
};

// The refinement values of one phase.
// A phase's profile values for one pattern it contributes to: a control
// file of several patterns holds such a block for each.
struct TPcrPatternProfile {
  int32_t Pattern = 0;  // from 1
  int32_t Irf = 0;
  double Pr1 = 0, Pr2 = 0, Pr3 = 0;
  double Scale = 0, Shape1 = 0, Bov = 0, Str1 = 0, Str2 = 0, Str3 = 0;
  int32_t StrainModel = 0, SizeModel = 0;
  double U = 0, V = 0, W = 0, X = 0, Y = 0, GauSiz = 0, LorSiz = 0;
  double Pref1 = 0, Pref2 = 0, Asy1 = 0, Asy2 = 0, Asy3 = 0, Asy4 = 0;
};

struct TPcrJob {
  double Pr1 = 0, Pr2 = 0, Pr3 = 0;
  int32_t Jbt = 0, Irf = 0;
  double ATZ = 0, ZValue = 0;
  double Bov = 0, BovEsd = 0;
  TypeCodeTable TypeCode;  // empty: derived from element and charge when written
  double Scale = 0, Shape1 = 0;
  double U = 0, V = 0, W = 0, X = 0, Y = 0;
  double GauSiz = 0, LorSiz = 0;
  double Pref1 = 0, Pref2 = 0;
  double Asy1 = 0, Asy2 = 0, Asy3 = 0, Asy4 = 0;
  double Str1 = 0, Str2 = 0, Str3 = 0;
  int32_t StrainModel = 0, SizeModel = 0;
  double Fract = 0;  // weight fraction of the phase (from a summary file)
  // Read from a control file of several patterns: the phase's block for
  // each pattern it contributes to, in the file's order. The values above
  // are the first of them (pattern 1's when the phase contributes to it,
  // the pattern the header describes); empty for the single-pattern layout.
  std::vector<TPcrPatternProfile> Profiles;
};

// The control-file unit's state: the header and phase of the last file read
// or to be written, the writing flags and the refinement-code table.
struct PcrStateType {
  std::string PcrParFile;  // SelvaneDataDir/PcrPar.ini
  tpcrhead PcrHeader;
  TPcrJob PcrJob;
  bool ParametersCode = true;       // hand out codes for the phase parameters
  bool PatternCalculation = false;  // write a pattern-calculation job (Job + 2)
  bool NeutralTypeCodes = false;    // type codes without charges
  bool ListDlgReady = false;        // the list-selection dialog is installed
  int32_t CodeCounter = 0;          // the next code is 10 x CodeCounter + 11
  Array1<double, 24> BackCode;
  Array1<double, 3> StrCode;
  double ScaleCode = 0, Shape1Code = 0, UCode = 0, VCode = 0, WCode = 0;
  Array1<double, 3> CellLenCode, CellAngCode;
  Array1<double, 2> PrefCode;
  Array1<double, 4> AsyCode;
  int32_t ProfileCodeBase = 0;  // CodeCounter when phase 1's profile codes were handed out
  void reset() { *this = PcrStateType(); }
};
inline PcrStateType PcrState;

// PcrParFile from the current SelvaneDataDir.
void SetPcrParFile();

void InitPcrJob(TPcrJob& job);
// The header's instrument defaults (copper wavelengths from the anode
// table) and the job's peak-width and asymmetry defaults.
void InitPcrHeader(TPcrJob& job, tpcrhead& header);
// InitPcrHeader, then the file defaults with Thmax = upper (160 when upper
// is 0); the code numbering starts again.
void InitPcrDefaults(tpcrhead& header, TPcrJob& job, double upper);
bool IsNeutronJob(int job);
// The job's values for writing the structure (types, U, V, W, asymmetry and
// ATZ/Z stay).
void InitPcrJobForVzd(TPcrJob& job, const tpcrhead& header, const tvzd& v);

// Defaults, then the section (and the sections it names as "Default",
// first, at most nine in a chain) of the parameter file.
void LoadPcrPar(const std::string& file, tpcrhead& header, TPcrJob& job, const std::string& section);
class TIniFile;
void ReadPcrParSection(const TIniFile& ini, const std::string& section, tpcrhead& header, TPcrJob& job,
                       int& depth);

}  // namespace morvelan
