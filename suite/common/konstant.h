// The constants unit: the diffractogram header `txdat`, the reference header
// `tpdat`, the one working diffractogram `WorkXrd` and working reference
// `WorkPnt` of a program, the element-symbol and anode tables
// (konstant_tables.cpp) and the X-ray helpers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morvelan {

constexpr int MaxXrdPoints = 80001;  // points of one diffractogram
constexpr int MaxPntLines = 10001;   // lines of one reference or card
constexpr int MaxLabelLength = 20;   // characters of a line label

// Header of one diffractogram. Reals are 8-byte unless the file formats
// store them in 4 bytes (slits, temperatures), kept as float for that.
struct txdat {
  int32_t N = 0;              // points in X and Y (at most 80001)
  double First2Theta = 0;     // X of the first point
  double Last2Theta = 0;      // X of the last point
  double Step = 0;            // constant step; 0: X not equidistant
  double StepTime = 0;        // counting time per step
  double StepTimePsd = 0;     // counting time per step of a position-sensitive detector
  std::string Anode;          // tube anode symbol, at most 2 characters
  double Alpha1 = 0, Alpha2 = 0;  // wavelengths (Angstrom)
  double Ratio = 0;           // intensity ratio K-alpha2 / K-alpha1
  std::string Sample;         // sample description (the header text)
  std::string Name;           // pattern name (series title)
  std::string Title;          // descriptive title, the second sample line
  std::string Site;           // laboratory or source note
  int32_t KV = 0, MA = 0;     // generator voltage and current
  float DivSlit = 0, AntiSlit = 0, DetSlit = 0, SampleArea = 0;
  int32_t Soller1 = 0, Soller2 = 0;
  int32_t AnalyzerCode = 0;
  int32_t BetaFilter = 0;     // 1 with a beta filter (written Y), 0 (N)
  int32_t StepMode = 1;       // 1 continuous scan, 0 step scan
  std::string Date, Time;
  int32_t Drive = 0;          // index into the drive table, 0 coupled
  double Theta = 0;           // start theta
  double TwoTheta = 0;        // start 2-theta of the drive
  double Phi = 0;
  int32_t DetectorChannel = 0;
  int32_t DataBlockLength = 0;  // 4-byte values left after the data (binary reader)
  float Temperature = 0, TempRate = 0, TempDelay = 0;
  double IntMin = 0, IntMax = 0;
  std::string FileName;       // full name of the source file
  std::string FirstAnode;
  double FirstAlpha1 = 0, FirstAlpha2 = 0, FirstRatio = 0;
  double FirstStep = 0;
  double Noise = 0;
  int32_t Group = 0;          // group leader negative, derived patterns positive
  double Zero = 0;            // zero shift applied to the data
  double Displacement = 0;    // sample displacement applied to the data
  uint8_t Ka2Removed = 0;
  int32_t TypeCode = 0;       // file-type code of the source file
  int32_t SavedLineStyle = -1, SavedMarkStyle = -1;
};

// Header of one reference (stick) pattern.
struct tpdat {
  int32_t N = 0;              // lines (at most 10001)
  std::string Header;         // first line of the source file, or the card's "%s Latt=%s %s"
  std::string Name;           // series title
  std::string CardText;       // card number of a card reference
  int32_t LabelMode = 0;
  std::string Anode;
  double Alpha1 = 0, Alpha2 = 0, Ratio = 0;
  double IntMax = 0;          // largest intensity of the stored series
  double IIc = 0;             // reference-intensity ratio of a card
  std::string Description;
  std::string Comment;
  std::string FileName;       // without folder
  std::string FirstAnode;
  double FirstAlpha1 = 0, FirstAlpha2 = 0, FirstRatio = 0;
  double IntShift = 0;        // baseline of the bars
  int32_t Group = 0;
  int32_t SourceKind = 0;     // 0 takes part in normalisations, 1 not this time, 2 never
  int32_t Link = -1;
};

// The working diffractogram: header and 1-based X and Y (index 0 unused).
struct TWorkXrd {
  txdat H;
  std::vector<double> X, Y;
  TWorkXrd() : X(MaxXrdPoints + 1, 0.0), Y(MaxXrdPoints + 1, 0.0) {}
};
// The working reference: header and 1-based positions, intensities, labels.
struct TWorkPnt {
  tpdat H;
  std::vector<double> Pos, Int;
  std::vector<std::string> Label;
  TWorkPnt() : Pos(MaxPntLines + 1, 0.0), Int(MaxPntLines + 1, 0.0), Label(MaxPntLines + 1) {}
};
inline TWorkXrd WorkXrd;
inline TWorkPnt WorkPnt;

void ClearXdat();  // WorkXrd's header to its initial values (arrays kept)
void ClearPdat();  // WorkPnt's header likewise
inline void ClearXdat(txdat& h) { h = txdat(); }
inline void ClearPdat(tpdat& h) { h = tpdat(); }

// ---- elements
// 104 symbols: H .. No (1-102), Lw (103), D (104, counted as hydrogen);
// one-letter symbols padded with a blank.
extern const char* const ElementSymbols[104];
// The same symbols by atomic number 0..104: entry 0 two blanks, 104 "D ".
extern const std::array<const char*, 105> ElementSymbolTable;
// Atomic number of the symbol at the start of a text; 0 when unknown.
int ElementNo(const std::string& text);
void BuildElementIndex();

// ---- anodes
struct AnodeRow {
  const char* Symbol;
  double Alpha1, Alpha2, Beta;
};
// The built-in table; a program's settings may replace its wavelengths for
// the run (AnodeWavelengths below), which is what the lookups use.
extern const AnodeRow AnodeTable[6];
constexpr double DefaultAnodeRatio = 0.5;  // K-alpha2 / K-alpha1 of every anode
constexpr double DefaultWLalphaWave = 1.4762;  // tungsten L-alpha, Angstrom

// The wavelengths in force: the table's rows, the tungsten L-alpha line kept
// beside them and the K-alpha2 ratio that AnodeWaves and WaveToAnode give.
struct AnodeWavelengthsType {
  AnodeRow Rows[6] = {AnodeTable[0], AnodeTable[1], AnodeTable[2], AnodeTable[3], AnodeTable[4], AnodeTable[5]};
  double WLalpha = DefaultWLalphaWave;
  double DefaultRatio = DefaultAnodeRatio;
  void reset() { *this = AnodeWavelengthsType(); }
};
inline AnodeWavelengthsType AnodeWavelengths;
// Replaces one anode's three wavelengths (symbol case-insensitive);
// false, and nothing changed, for a symbol the table does not hold.
bool SetAnodeWaves(const std::string& anode, double alpha1, double alpha2, double beta);
void SetWLalphaWave(double lambda);
void SetDefaultAnodeRatio(double ratio);
// The built-in values again (tests, a program's start).
inline void ResetAnodeWaves() { AnodeWavelengths.reset(); }
bool AnodeWaves(const std::string& anode, double& alpha1, double& alpha2, double& beta, double& ratio);
// The anode whose K-alpha1 equals `alpha1` within 0.001; empty when none.
// When one is found and `alpha2` is positive the ratio becomes the default
// ratio in force (0.5 built in).
void WaveToAnode(std::string& anode, double& ratio, double alpha1, double alpha2);

// ---- X-ray helpers
double TwoThetaToD(double lambda, double twoTheta);
double DToTwoTheta(double lambda, double d);
double LpFactor(int kind, double twoTheta);
double StepTwoTheta(int i);  // first + (i-1) step of WorkXrd, rounded to 1e-8
void ZeroDispShift(int n, double zero, double displacement);
void ZeroDispUnshift();

}  // namespace morvelan
