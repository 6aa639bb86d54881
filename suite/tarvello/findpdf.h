// The card search without widgets: the conditions of one search (`tFindPdf`),
// the dialog's fields and labels as texts, the element, quality and line
// tests of a card, the walk over the open catalogue with its list file, and
// "Ref", "File Name" and "Check". The search dialog of the window code
// mirrors `TFindPDFDlg`'s fields; Marquel uses the same dialog.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "suite/common/pdf_unit.h"

namespace morvelan::tarvello {

constexpr int MaxFoundCards = 2000;        // rows of a search result
constexpr int MaxElementSymbols = 38400;   // symbols of one element list
constexpr int DefaultQualityLimit = 4;     // "Questionable"
extern const std::array<const char*, 6> QualityNames;

// The conditions of one search.
struct tFindPdf {
  bool ElementsPresent = false;
  std::vector<std::string> All, Any;
  std::string AllText, AnyText;
  int AllCount = 0;
  int AnyCount = 0;  // -1: the field holds "*" (any element allowed)
  std::array<std::vector<std::string>, 3> OneOf;
  std::array<std::string, 3> OneOfText;
  std::array<int, 3> OneOfCount{};
  int TotalCount = 0;
  int QualityLimit = DefaultQualityLimit;  // highest quality index that passes
  bool UseLines = false;
  std::array<bool, 4> LineUsed{};
  std::array<double, 4> D{}, Tolerance{}, IntensityLimit{};
};

// The four strongest lines of the focused reference (d in Angstrom and
// intensity in percent of the strongest; d 0: no line), which the main
// window keeps for "Ref".
struct SearchRefLine {
  double D = 0;
  double Intensity = 0;
};
inline std::array<SearchRefLine, 4> SearchRefLines{};

// The element test of a card's formula.
bool CardElementsMatch(const tFindPdf& c, const std::string& formula);
// The line test of a card read with its lines (true when lines are not used).
bool CardLinesMatch(const tFindPdf& c, const tpatt& card);

// The search dialog's state: its fields as the user typed them, its labels
// and result list, and the walk over the catalogue.
class TFindPDFDlg {
public:
  // ---- fields
  std::string EditAll, EditAny;                  // "All must be present:", "Any might be present:"
  std::array<std::string, 3> EditOneOf;          // "One must be present (1)".."(3)"
  int QualityIndex = DefaultQualityLimit;        // "Quality limit (including):"
  bool UseD = false;                             // "Use d[A]"
  std::array<std::string, 4> EditD{};            // "d(A):"
  std::array<std::string, 4> EditTolerance{"1", "1", "1", "1"};
  std::array<std::string, 4> EditIntensity{"95", "95", "95", "95"};
  bool CopyChecked = false;                      // "Copy"
  bool RefVisible = true;                        // "Ref" (Marquel hides it)
  // ---- labels and list
  std::string Caption = " Search PDF by elements&d[A]";
  std::string LabelAll, LabelAny, LabelTotal;
  std::array<std::string, 3> LabelOneOf;
  std::string LabelPercent, LabelFound, ListFileName;
  std::vector<std::string> Memo1;                // the result list, top line first
  bool SearchEnabled = true, CheckEnabled = true;
  bool ElementsChecked = false;
  // ---- the search
  tFindPdf Conditions;
  tPDFfile* Catalogue = nullptr;  // the catalogue the dialog was opened for
  int Found = 0;
  bool Stop = false;

  // The window code's modal show: true when the dialog closed with OK.
  std::function<bool()> ShowModal;
  // The window code's refresh of the labels and the list during the walk.
  std::function<void()> OnProgress;
  // Fills the dialog for the catalogue and shows it modally; true when at
  // least one card was found.
  bool Proved(tPDFfile& catalogue);
  // Fills the dialog for a catalogue (caption, periodic table, labels) before
  // it is shown; the window code shows it modally.
  void Prepare(tPDFfile& catalogue);
  // Reads the fields into conditions and rewrites the element fields.
  void precti(tFindPdf& c);
  void CheckClick() { precti(Conditions); }
  // "FIND": true when the dialog closes with OK (cards found). Does nothing
  // (false) for a catalogue above 2000 cards without any condition.
  bool FindClick();
  // The walk; the number of cards found, -1 when the catalogue is not ready.
  int FindElements();
  // "Ref": the kept lines into the four columns.
  void RefClick();
  // "File Name" / "Clear".
  std::string DefaultListFileName() const;
  void FileNameClick();
  void ClearClick() { SetListFileName(std::string()); }
  // "Cancel": stops a running walk.
  void CancelClick() { Stop = true; }
  // Any change of an element field.
  void ElementFieldChanged() { SetElementsChecked(false); }
  void SetElementsChecked(bool flag);
  void SetListFileName(const std::string& name) { ListFileName = name; }
  void EnableSearchControls(bool flag) { SearchEnabled = flag; }
  // Every field, label and condition to its start value (the window hooks stay).
  void reset();
};

inline TFindPDFDlg FindPdfDlg;

// The nine lines of the periodic table that the result list starts with.
const std::vector<std::string>& PeriodicTableLines();

}  // namespace morvelan::tarvello
