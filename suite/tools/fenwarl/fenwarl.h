// Fenwarl, the band-structure program: the band table read from WIEN2k and
// VASP band files, the companion files (band characters, k-point labels,
// inverse masses), effective masses by parabola fits, band crossings and
// reordering on the plotted curves, and the .bands and .bandk outputs, as a
// plain state object without widgets. The tables grow with what the files
// hold, up to the program's limits of 2000 bands, 1000 k-points and 1000
// labels (the inverse-mass table alone would be 176 MB at full size).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fenwarl {

constexpr int MaxBands = 2000;
constexpr int MaxKPoints = 1000;
constexpr int MaxLabels = 1000;
// 1/bohr to 1/Angstrom: 1 / 0.529177423.
constexpr double BohrToAngstrom = 1.8897253672139372;
// m_e / hbar^2 in 1/(eV A^2) and 1 eV A / hbar in km/s.
constexpr double MassFactor = 0.1312342118037587932;
constexpr double VelocityFactor = 151.9267447878626201;

enum BandKind { NotBandFile, Wien2k, Vasp };

struct KLabel {
  int index = 0;        // k-point number (WIEN2k), 0 for VASP labels
  double k = 0;         // k-path coordinate, 1/A
  double lineBottom = -11.0, lineTop = 13.0;
  std::string text, shortText;
};

// A point with a mark text (m* marks, crossing marks, k-point labels).
struct MarkPoint {
  double x = 0, y = 0;
  std::string text;
};

// Statistics of the last inverse-mass file read.
struct InverseMassStats {
  int blocks = 0, smallest = 0, largest = 0;
  bool lastBlockHasLines = false;
};

// What the command line asks for after the read.
struct CommandLineActions {
  bool file = false, show = false, run = false, exit = false;
};

class Fenwarl {
public:
  // ---- settings
  double Emin = -1.0, Emax = 3.0, EfShift = 0.0, QtlFactor = 1.0;
  int MstarPoints = 5;          // seMstarNk: 3..9, odd
  bool MstarDebug = false;      // "debug"
  bool ParabolaDebug = false;   // "p"
  bool ShowTensor = true;       // "mstar"
  std::string CrossGapText = "0.05";
  int PointsGap = 2;            // 1..5
  bool CheckDerivation = false, InterpolateAtCross = true, NoCrossAtBzEnd = true;
  int DebugCross = 0;           // 0..4
  int BandSortK = 1;

  // ---- the band table
  std::string BandFile, BasePath, BaseName, Directory, BandExt = ".spaghetti_ene", CharExt = ".outputsp";
  BandKind Kind = NotBandFile;
  int SpinChannel = 0;
  int BandCount = 0, BandsRead = 0, KPointCount = 0;
  bool Loaded = false;
  std::string ProgramLine = "Fenwarl";
  std::string ChartTitle = "Fenwarl", Caption;
  // Energy of row r (0: the k-path) at k-point k (1-based).
  double E(int row, int k) const;
  void SetE(int row, int k, double v);
  std::vector<int> BandNumber;  // by row
  std::vector<std::array<double, 3>> KVector;  // by k-point of the last band read, 1/A
  std::map<std::pair<int, int>, std::pair<double, double>> CharValues;  // (band, k) -> energy, weight
  std::vector<KLabel> Labels;
  std::vector<std::string> LabelList1, LabelList2;  // ListBox1, ListBox2
  int LabelSel1 = -1, LabelSel2 = -1;
  // InverseMass[band][block][slot 1..11]; kept between reads.
  std::map<std::pair<int, int>, std::array<double, 12>> InverseMass;
  InverseMassStats MassStats;

  // ---- the plotted curves: band series s holds row BandCount - s
  std::vector<std::vector<double>> SeriesY;    // Chart1 band series, values by point index
  std::vector<bool> SeriesActive;
  std::vector<std::vector<double>> DerivY;     // Chart2 series
  std::vector<MarkPoint> MstarMarks;
  std::vector<std::pair<double, double>> Parabola;
  std::vector<MarkPoint> KPointMarks;
  std::vector<std::pair<double, double>> FermiLine;
  int LastBandSeries() const { return BandCount - 1; }
  static uint32_t BandColor(int counter);  // colour cycle 1..12

  // ---- texts shown
  std::vector<std::string> Memo1, Memo2, Memo3, Memo4;
  // Status panels 0-5 as the read and m* write them; 6 names the companion
  // files a read did not find (optional: the read goes on without them).
  std::array<std::string, 7> Panels{};
  int MstarCount = 0, LastK = -1, LastSeries = -1;

  // ---- reading (ReadBandFiles and its steps)
  void ReadBandFiles();
  void ShowReadError(int code, int line = 0, int kpoint = 0);
  void NoteMissingCompanion(const std::string& path);
  void ReadCharacterFile();
  void ReadKlistBand();
  void ReadVaspLabels();
  void ReadInverseMassFiles();
  bool ReadInverseMassFile(const std::string& path, int firstSlot, int values);
  CommandLineActions ParseCommandLine(const std::vector<std::string>& args);

  // ---- outputs
  std::string BandsFileName() const;
  bool SaveBands();
  void SaveBandLabels();

  // ---- effective mass
  // Fit window points (1-based x and y, n of them).
  double FitParabola(const std::vector<double>& x, const std::vector<double>& y, std::string& result,
                     double& a0, double& a1, double& a2);
  double EvaluateMstar(int k, int band, int row, int series);
  void EvaluateAtPoint(int index, int series, const std::string& title);
  std::string InverseMassText(int band, int k, std::string* markPart = nullptr) const;
  void MstarWholeBand();
  void Mstar5x(bool right);
  void ClearLastMstar();
  void ClearAllMstar();

  // ---- crossings and reordering
  void BandsToSeries();
  void SeriesToBands();
  void BuildDerivativeChart();
  bool DetectBandCrossings();
  void SortBands(int kk);
  void CheckLGL();
  void FillLabelTable(std::vector<std::string>& memo) const;
  void SyncLabelSelection();
  // The panel's buttons: "Band Cross", "Accept", "Discard", "Sort" (or
  // "L-G-L"), "Save Bands", and the start-up sequence of "-bandcrossrun".
  bool AcceptEnabled = false;
  bool BandCrossCommand();
  void AcceptCommand();
  void DiscardCommand();
  void SortCommand(bool lgl);
  bool SaveBandsCommand();
  void RunCrossSequence();
  // The Help > Info text, lines joined by line breaks.
  std::string InfoText() const;

private:
  void ClearTables();
  void FinishBand(int& kCounter, int line);
  std::vector<std::vector<double>> energy_;  // [row][k], k from 1
};

}  // namespace fenwarl
