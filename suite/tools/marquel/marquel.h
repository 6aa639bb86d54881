// Marquel without widgets: the one open card catalogue and the work card,
// the card display (text, line list in d or 2theta, the bars), finding a
// card by number, the element and d-spacing search's result list, the
// structure hand-over, the settings read at start and the start switches.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "suite/common/pdf_unit.h"

namespace marquel {

using morvelan::tPDFfile;
using morvelan::tpatt;

constexpr const char* BuildDate = "08.02.2026";

struct Anode {
  const char* Symbol;
  double Alpha1;  // K-alpha-1 wavelength, Angstrom
};
extern const std::array<Anode, 6> Anodes;
// Quality names: the card search's (tarvello::QualityNames).
extern const std::array<const char*, 9> SubfileNames;
// The left double angle quote that marks a line above 95 percent.
inline const std::string StrongLineMark = "\xC2\xAB";

// One line of the card as the list shows it. A catalogue keeps a line's d
// only as 4096 / d in whole numbers (Si 111 at 3.13542 A is kept as
// 3.13629) and its indices as the label written run together ("1010" for
// 1 0 10, "20-10" for 2 0 -10). With the card's cell the label is read as
// the indices whose d from the cell falls within that rounding of the kept
// d, and that d is shown; without a cell or a reading that fits, the kept d
// is shown to the decimals it holds. The indices are shown apart whenever
// the label reads as indices in one way only or one reading fits the cell.
struct CardLine {
  double d = 0;
  int decimals = 5;     // decimals of d that hold
  bool fromCell = false;
  std::string indices;  // "1 0 10", or the label as written
};
using morvelan::IndexReadings;
// The lines 1..N of the card.
std::vector<CardLine> CardLines(const tpatt& card);

struct MarquelState {
  std::string ProgramCaption, Caption;
  std::string PdfFolder, CatalogueFile, StructureFolder;
  tPDFfile Catalogue;
  std::unique_ptr<tpatt> Card = std::make_unique<tpatt>();
  int AnodeIndex = 0;
  std::vector<std::string> Memo1, Memo2, Memo4, ListBox1;
  std::string Label4, LabelAnoda, AxisTitle;
  std::vector<std::pair<double, double>> Bars;  // (x, intensity)
  int SpinMin = 1, SpinMax = 0, SpinValue = 0;
  // Shown in the catalogue summary while no catalogue with cards is open.
  std::string NoCardsNote;
  bool OpenStructEnabled = false;
  std::vector<std::string> Args;
  void reset();
};
inline MarquelState Marquel;

// What the start switches need of the builder and the windows.
struct SwitchHooks {
  std::function<void(const std::string&)> ListPndDir;
  std::function<void()> BuilderProved;
  std::function<bool()> BuilderVisible;
  std::function<void(const std::string&)> SelectionPDFAT;
  std::function<void()> CloseAll;
  // The diagnostics window's message memo: its lines, and clearing it.
  std::function<std::vector<std::string>()> MessageLines;
  std::function<void()> ClearMessageLines;
};

std::vector<std::string> AnodeItems();
void InitProgram(const std::vector<std::string>& args);
void SetDefaultCatalogue(const std::string& path);
void ReadDefaultCatalogue(const std::string& iniFile);
void ReadLoadLimits(const std::string& iniFile);
void OpenPdf(const std::string& fileName);
bool ShowCard(int position);
void ShowCardLines();
void AnodeChange(int index);
void SpinChange(int value);
// "Card number": the input box, then the card or its nearest position.
void FindCardByNumber();
// "Elements && d(A)": the search dialog; its result lines into the list.
void FindElements();
void ListBoxClick(const std::string& line);
// "Open structure in Selvane" (`program` empty: the suite's structure program).
void OpenStructure(const std::string& program = std::string());
// The window closes: the catalogue closed, the handed-over files removed.
void CloseProgram();
void ProcessSwitches(const std::vector<std::string>& args, const SwitchHooks& hooks);
// The second half of the message lines appended to "cat.log" beside the
// catalogue when that file exists; true when appended.
bool AppendCatLog(const std::vector<std::string>& lines, const std::string& catalogue);

}  // namespace marquel
