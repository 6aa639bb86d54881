// The card-database builder without widgets: the state and actions behind
// the dialog TSavPdfDlg (suite/tools/cardbuilder). It writes a new card
// catalogue (pdf_writer.h) from a range of the open catalogue's cards,
// filtered by quality and subfile, and from listed ".pnd" card files,
// filtered by temperature and pressure, and reports counts in its memo.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "suite/common/grid_cells.h"
#include "suite/common/pdf_unit.h"

namespace morvelan {

// Temperature and pressure limits of the card files (set at program start).
struct LoadLimitsType {
  double TempMin = 290.0, TempMax = 300.0;
  double PresMin = 0.0, PresMax = 0.0;
  void reset() { *this = LoadLimitsType{}; }
};
inline LoadLimitsType LoadLimits;

// Admitted quality codes 0-5, subfile codes 0-8, and "PND only".
struct CardFiltersType {
  std::array<bool, 6> Quality{};
  std::array<bool, 9> Subfile{};
  bool PndOnly = false;
  bool Admits(int quality, int subfile) const {
    return quality >= 0 && quality < 6 && Quality[static_cast<size_t>(quality)] && subfile >= 0 && subfile < 9 &&
           Subfile[static_cast<size_t>(subfile)];
  }
};

// LoadPndCard results.
enum PndCardCode { PndUsable = 0, PndLinesCut = 1, PndMissing = 2, PndOutsideTemp = 3, PndOutsidePres = 4, PndNoLine = 5 };

class CardDatabaseBuilder {
public:
  enum SubFileItem { SubFileAll = 0, SubFileInorganic = 1, SubFilePndOnly = 2 };
  static constexpr int MaxCardFileLines = 128;

  // ---- what the dialog shows and edits
  tPDFfile* OpenCatalogue = nullptr;  // the program's open catalogue (may be none)
  tpatt* WorkCard = nullptr;          // the shared work card (own one when none is given)
  bool PdfGroupEnabled = true;
  int SubFile = SubFileInorganic;
  std::vector<std::string> QualityItems;
  int QualityItem = 4;
  bool IndexChecked = false;          // CheckBox1: the spin edits are enabled
  int Spin1Min = 1, Spin1Max = 0, Spin1Value = 1;
  int Spin2Min = 1, Spin2Max = 0, Spin2Value = 0;
  bool ExpandFileNameOn = false, ChangeFormulaOn = false;  // "Expand File Name", "Change Formula"
  bool LimitTemperature = false, LimitPressure = false;   // "Limit Temperature", "Limit Pressure"
  TGridCells Grid;                    // 3 columns: "%2d", card text, full path
  int PndCount = 0;
  std::string PndCaption = " PND Files (0) ";
  std::vector<std::string> Memo;      // the report, line 0 on top
  bool ControlsEnabled = true;

  // ---- state of one build
  CardFiltersType CardFilters;
  int32_t ExcludedByQuality = 0, ExcludedBySubfile = 0;
  int32_t CardsSaved = 0, PndSaved = 0, TempExcluded = 0, PresExcluded = 0, FormulasChanged = 0;
  double LastPercentage = 0;
  tPDFfile Catalogue;                 // the catalogue being written

  CardDatabaseBuilder();
  // Form created: memo empty, quality list, no card files, switches shown.
  void FormCreated();
  // Proved: the " PDF " group and the index spins from the open catalogue.
  void Proved();
  void FillComboBoxQuality();
  void PrectiQuality();
  void PrectiSubFile();
  void PrectiIndex(int& first, int& last) const;
  // "Save": true when the target file dialog is to be shown.
  bool SaveNeedsTarget();
  void ListPndFiles(const std::vector<std::string>& files);
  void ListPndDir(const std::string& folder);
  void ClearPndList();
  int LoadPndCard(const std::string& fileName, tpatt& card);
  void SelectionPDFAT(const std::string& target);

private:
  void ShowBuildProgress(int q, int first, int last);
  void SetCaption();
  tpatt& Work();
  tpatt ownCard_;
};

}  // namespace morvelan
