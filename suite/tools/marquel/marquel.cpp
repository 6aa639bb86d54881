// Marquel's card display, searches, settings and start switches.
#include "suite/tools/marquel/marquel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "suite/common/card_builder.h"
#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_writer.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/tarvello/cardhandover.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/tarvello_state.h"

namespace marquel {

using namespace morvelan;

// The order is shared with the anode list: item 0 there is d, so anode index i stands for element
// i - 1 here. A new entry also needs the limit of 6 in AnodeChange and ShowCardLines raised.
const std::array<Anode, 6> Anodes = {{{"Cr", 2.28962}, {"Fe", 1.93597}, {"Co", 1.78892}, {"Cu", 1.54051},
                                      {"Mo", 0.70926}, {"Ag", 0.55936}}};
// Indexed directly by a card's subfile code through NameOf, so the repeated "None" entries hold
// places and must stay.
const std::array<const char*, 9> SubfileNames = {"Inorganic",        "None", "Organic",         "Dual",
                                                 "Inorganic-mineral", "None", "Organic-mineral", "None",
                                                 "Cross indexed mineral"};

namespace {

MarquelState& M() { return Marquel; }

template <size_t N>
std::string NameOf(const std::array<const char*, N>& table, int code) {
  // A code outside the table gives an empty name instead of a read past its end.
  return code >= 0 && code < static_cast<int>(N) ? table[static_cast<size_t>(code)] : "";
}

std::string SizeLine(const std::string& path, int64_t size) {
  return FormatText("%s %d", std::filesystem::path(path).filename().string(), static_cast<int>(size));
}

const char* const NoCatalogueNote = "No card catalogue is open: File > Open chooses one (*.cat).";

// The card's cell as a structure record's metric; false without a cell
// that has a volume. The record is large: one is kept for every card.
bool CellMetric(const tpatt& card, tvzd& v) {
  // Written as "not greater than 0" so that NaN fails as well as zero and negative values;
  // infinity is caught by the second test.
  for (int k = 0; k < 6; ++k)
    if (!(card.Cell[static_cast<size_t>(k)] > 0) || !std::isfinite(card.Cell[static_cast<size_t>(k)])) return false;
  for (int k = 0; k < 3; ++k) {
    // The card keeps all six numbers in one array: lengths at 0 to 2, angles at 3 to 5.
    v.CellLen[static_cast<size_t>(k)] = card.Cell[static_cast<size_t>(k)];
    v.CellAng[static_cast<size_t>(k)] = card.Cell[static_cast<size_t>(k + 3)];
  }
  // A cell without a volume is only no cell here, not a message.
  const MessageCollectorType kept = MessageCollector;
  CalcCell(v);
  // CalcCell reports a bad cell by adding to the message collector, so unchanged text means the
  // cell has a volume. The collector is then restored whole, and messages that were pending before
  // are kept.
  const bool volume = MessageCollector.text == kept.text;
  MessageCollector = kept;
  return volume;
}

}  // namespace

// Works out for each line which reading of its index label fits the cell, and takes the exact d
// from the cell where one does. The metric record is static and overwritten at each call, so calls
// must not overlap.
std::vector<CardLine> CardLines(const tpatt& card) {
  static std::unique_ptr<tvzd> metric;
  if (!metric) metric = std::make_unique<tvzd>();
  const bool cell = CellMetric(card, *metric);
  std::vector<CardLine> lines;
  // The card's arrays count lines from 1 and element 0 is not a line, so a count larger than the
  // arrays is cut to their size less one.
  const int n = std::clamp(card.N, 0, static_cast<int32_t>(card.Pos.size()) - 1);
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    CardLine line;
    line.d = card.Pos[k];
    line.indices = card.Label[k];
    const std::vector<std::array<int, 3>> readings = IndexReadings(card.Label[k]);
    // The kept d is 4096 / q for the whole number q nearest to 4096 / d: a
    // reading fits when its d gives that q (half a unit, and a little for
    // the d the card was made from).
    const double q = line.d > 0 ? 4096.0 / line.d : 0;
    // The nearest reading below this distance wins. A kept d of 4096 / 1365 = 3.0007 has q = 1365;
    // a reading with d = 3.0000 gives 1365.33, which is 0.33 away and fits.
    double best = 0.6;
    const std::array<int, 3>* fit = nullptr;
    for (const std::array<int, 3>& r : readings) {
      const double d = cell ? DSpacing(*metric, {double(r[0]), double(r[1]), double(r[2])}) : 0;
      if (d > 0 && q > 0 && std::fabs(4096.0 / d - q) < best) {
        best = std::fabs(4096.0 / d - q);
        fit = &r;
        // The exact d replaces the rounded one; q was taken beforehand, so the remaining readings
        // are still compared with the card's own value.
        line.d = d;
      }
    }
    line.fromCell = fit != nullptr;
    // A label with a single reading leaves no doubt about its indices even if the cell does not
    // confirm them; d then stays the card's and fromCell stays false. With several readings and no
    // fit the label is shown as it stands.
    if (!fit && readings.size() == 1) fit = &readings.front();
    if (fit) line.indices = FormatText("%d %d %d", (*fit)[0], (*fit)[1], (*fit)[2]);
    // The kept d holds the decimals down to its step d^2 / 4096.
    if (!line.fromCell && line.d > 0)
      line.decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(line.d * line.d / 4096.0))), 1, 5);
    lines.push_back(line);
  }
  return lines;
}

// Replaces the card object, so references to the old one must not be kept across this call. A spin
// range of 1 to 0 is empty: there is no card to choose.
void MarquelState::reset() {
  InitPdfFile(Catalogue);
  Card = std::make_unique<tpatt>();
  ProgramCaption.clear();
  Caption.clear();
  PdfFolder.clear();
  CatalogueFile.clear();
  StructureFolder.clear();
  AnodeIndex = 0;
  Memo1.clear();
  Memo2.clear();
  Memo4.clear();
  ListBox1.clear();
  Label4.clear();
  LabelAnoda.clear();
  AxisTitle.clear();
  Bars.clear();
  SpinMin = 1;
  SpinMax = 0;
  SpinValue = 0;
  OpenStructEnabled = false;
  NoCardsNote = NoCatalogueNote;
  Args.clear();
}

// Item 0 is the plain d axis; the others follow the Anodes table, such as "CrKa1", and their
// position is the index that AnodeChange takes.
std::vector<std::string> AnodeItems() {
  std::vector<std::string> items = {"d[A]"};
  for (const Anode& a : Anodes) items.push_back(FormatText("%sKa1", a.Symbol));
  return items;
}

// From pdf2.cat in some folder come that folder, the file name "pdf2.cat" and, beside the file,
// the structure folder "pdf2".
void SetDefaultCatalogue(const std::string& path) {
  std::string dir, name, ext;
  SplitFilePath(path, dir, name, ext);
  M().PdfFolder = dir;
  M().CatalogueFile = name + ext;
  M().StructureFolder = JoinPath(dir, name);
}

void ReadDefaultCatalogue(const std::string& iniFile) {
  if (!FileExists(iniFile)) return;
  TIniFile ini(iniFile);
  const std::string value = ini.ReadString("PDF", "PDF_cat", std::string());
  // Without the file or the entry the folder chosen before stays in force.
  if (!value.empty()) SetDefaultCatalogue(NativePath(value));
}

// A missing file leaves the limits as they are, whereas a file without an entry sets that entry's
// default given here.
void ReadLoadLimits(const std::string& iniFile) {
  if (!FileExists(iniFile)) return;
  TIniFile ini(iniFile);
  LoadLimits.TempMin = ini.ReadFloat("Load_Limits", "Load_Temperature_Min", 290.0);
  LoadLimits.TempMax = ini.ReadFloat("Load_Limits", "Load_Temperature_Max", 300.0);
  LoadLimits.PresMin = ini.ReadFloat("Load_Limits", "Load_Pressure_Min", 0);
  LoadLimits.PresMax = ini.ReadFloat("Load_Limits", "Load_Pressure_Max", 0);
}

// The card object must exist already, because AnodeChange redraws from it. Of several catalogues
// named in the arguments, each is opened in turn and the last one that exists stays.
void InitProgram(const std::vector<std::string>& args) {
  MarquelState& m = M();
  m.Args = args;
  m.ProgramCaption = VersionText("MARQUEL", BuildDate, "");
  m.Caption = m.ProgramCaption;
  // Comes before the reads below, which need its ini folder and the suite's paths.
  InitMorvIni();
  // Only a starting value: an entry in the ini file, and later any catalogue opened, replaces it.
  m.PdfFolder = SuitePaths.PdfDir;
  ReadDefaultCatalogue(JoinPath(MorvIni.MorvIniDir, "Tarvello.ini"));
  ReadLoadLimits(JoinPath(MorvIni.MorvIniDir, "Ostrevan.ini"));
  m.Memo1.clear();
  m.Memo2.clear();
  m.ListBox1.clear();
  m.Memo4.clear();
  AnodeChange(0);
  InitPatt(*m.Card);
  InitPdfFile(m.Catalogue);
  m.NoCardsNote = NoCatalogueNote;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.empty() && a[0] == '-') {
      // Otherwise the catalogue named after -createpdf would be opened here as a document;
      // ProcessSwitches handles it.
      ++i;  // the switch's value
      continue;
    }
    if (ExtractFileExt(a) != ".cat") continue;
    const std::string full = ExpandFileName(NativePath(a));
    if (!FileExists(full)) continue;
    OpenPdf(full);
    // A folder that cannot be entered is no reason to stop; the working folder then stays as it
    // was.
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::path(full).parent_path(), ignored);
  }
  // Whatever was collected during the start is dropped and not shown.
  ClearMessages();
}

void OpenPdf(const std::string& fileName) {
  MarquelState& m = M();
  m.Memo2.clear();
  m.Caption = m.ProgramCaption;
  AssignPdf(fileName, m.Catalogue);
  const tPDFfile& c = m.Catalogue;
  m.NoCardsNote = c.Ready ? std::string() : NoCatalogueNote;
  if (c.Ready) {
    // Keeps the index within the three version names when the catalogue gives another number.
    const int v = std::clamp(c.Version, 1, 3);
    m.Memo2 = {PdfVersionNames[static_cast<size_t>(v - 1)], SizeLine(c.CatName, c.CatSize), SizeLine(c.DatName, c.DatSize),
               SizeLine(c.NamName, c.NamSize), std::to_string(c.Count)};
    m.Caption = m.ProgramCaption + " - " + c.CatName;
    m.SpinMin = 1;
    m.SpinMax = c.Count;
    SpinChange(c.Count);
  }
  std::string dir, name, ext;
  SplitFilePath(ExpandFileName(fileName), dir, name, ext);
  // Structures can be opened only if a folder with the catalogue's name, less its extension, lies
  // beside it.
  m.OpenStructEnabled = DirectoryExists(JoinPath(dir, name));
  SetDefaultCatalogue(ExpandFileName(fileName));
}

void SpinChange(int value) {
  // The spin edit's change handler runs only when the value changes.
  if (value == M().SpinValue) return;
  M().SpinValue = value;
  ShowCard(value);
}

// Fills the shared card and rebuilds the texts and lines from it. If the position cannot be read,
// the texts on display stay and the result is false.
bool ShowCard(int position) {
  MarquelState& m = M();
  tpatt& card = *m.Card;
  if (!ReadPattAt(position, 0, card, m.Catalogue)) return false;
  const auto& cell = card.Cell;
  m.Memo1 = {FormatText("Index:%d Patt:%s Data:%d/%d", position, CardText(card.CardText),
                        static_cast<int>(card.RecordLineCount), card.N),
             card.Formula,
             FormatText("a=%5.3f b=%5.3f c=%5.3f alpha=%3.1f beta=%3.1f gamma=%3.1f", cell[0], cell[1], cell[2],
                        cell[3], cell[4], cell[5]),
             card.SpaceGroup};
  // Optional, so the number of lines before the quality line varies and the ones after it have no
  // fixed index.
  if (!card.Name.empty()) m.Memo1.push_back(card.Name);
  m.Memo1.push_back(FormatText("Qual: %d  Subf: %d  Latt: %s  I/Io: %8.6g", static_cast<int>(card.Quality),
                               static_cast<int>(card.Subfile), std::string(1, card.Lattice), static_cast<double>(card.IIc)));
  m.Memo1.push_back(FormatText("Qual:%s Subf:%s", NameOf(tarvello::QualityNames, card.Quality), NameOf(SubfileNames, card.Subfile)));
  ShowCardLines();
  // Cards found by a search arrive here without the spin edit. Storing the position makes it
  // follow, and the change this causes finds an equal value in SpinChange and stops there.
  m.SpinValue = position;
  return true;
}

// Rebuilds list, bars and heading from the current card alone, so it serves both a new card and a
// change of anode.
void ShowCardLines() {
  MarquelState& m = M();
  const tpatt& card = *m.Card;
  const bool anode = m.AnodeIndex >= 1 && m.AnodeIndex <= 6;
  const Anode* a = anode ? &Anodes[static_cast<size_t>(m.AnodeIndex - 1)] : nullptr;
  m.AxisTitle = a ? FormatText("2T(%s)", a->Symbol) : "d[A]";
  m.Memo4.clear();
  m.Bars.clear();
  const std::vector<CardLine> lines = CardLines(card);
  for (size_t j = 0; j < lines.size(); ++j) {
    const CardLine& line = lines[j];
    // CardLines counts from 0 but the card's intensities from 1.
    const double intensity = card.Int[j + 1];
    const double x = a ? DToTwoTheta(a->Alpha1, line.d) : line.d;
    // Fewer decimals keep the decimal point in its column.
    const int lost = a ? 0 : 5 - line.decimals;
    const std::string mark = intensity > 95 ? StrongLineMark : " ";
    m.Memo4.push_back(FormatText("%*.*f", 8 - lost, a ? 2 : line.decimals, x) + std::string(static_cast<size_t>(lost), ' ') +
                      FormatText(" %8.1f %s %8s", intensity, mark, line.indices));
    m.Bars.emplace_back(x, intensity);
  }
  m.Label4 = FormatText("%8s %8s %s %8s", m.AxisTitle, "I", " ", "hkl");
}

void AnodeChange(int index) {
  MarquelState& m = M();
  // An index of 9 becomes 6, a negative one 0, which means d without a wavelength.
  m.AnodeIndex = std::clamp(index, 0, 6);
  m.LabelAnoda = m.AnodeIndex == 0 ? std::string()
                                   : FormatText("lambda = %6.5f", Anodes[static_cast<size_t>(m.AnodeIndex - 1)].Alpha1);
  ShowCardLines();
}

void FindCardByNumber() {
  MarquelState& m = M();
  if (!m.Catalogue.Ready) return;
  std::string text;
  if (!GetPrompter().InputQuery("PDF", "Pattern Number", text)) return;
  const int32_t v = CardValue(text);
  if (v > 0) {
    const int p = FindPattIndex(v, m.Catalogue);
    // The search may answer with a negative position; its absolute value is shown here, while
    // ListBoxClick ignores such an answer.
    ShowCard(std::abs(p));
  } else {
    AddMessage("Error: " + text + " illegal reference number");
  }
}

void FindElements() {
  MarquelState& m = M();
  if (!m.Catalogue.Ready || !tarvello::FindPdfDlg.Proved(m.Catalogue)) return;
  // The line list is emptied only after the dialog was accepted; a cancelled search leaves the
  // display alone. Clicks on the lines found go to ListBoxClick.
  m.Memo4.clear();
  m.ListBox1 = tarvello::FindPdfDlg.Memo1;
}

void ListBoxClick(const std::string& line) {
  std::string rest = CompactSpaces(line), word;
  // A leading blank would make the first word empty, and the card number is expected in that word.
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  CutHead(rest, word, ' ');
  const int32_t v = CardValue(word);
  if (v < 0) return;
  const int p = FindPattIndex(v, M().Catalogue);
  if (p > 0) ShowCard(p);
}

void OpenStructure(const std::string& program) {
  // The catalogue's structure files lie in its structure folder.
  SuitePaths.PdfBase = M().StructureFolder;
  tarvello::OpenCardStructure(M().Card->CardText, nullptr, program);
}

void CloseProgram() {
  ClosePdf(M().Catalogue);
  tarvello::RemoveHandoverFolder();
}

// The log is only continued, never created: without a cat.log beside the catalogue nothing is
// written and the result is false.
bool AppendCatLog(const std::vector<std::string>& lines, const std::string& catalogue) {
  const size_t n = lines.size();
  if (n == 0) return false;
  const std::string log = JoinPath(std::filesystem::path(ExpandFileName(catalogue)).parent_path().string(), "cat.log");
  if (!FileExists(log)) return false;
  OutFile out;
  if (out.Open(log, false, 'a') != 0) return false;
  // Only the second half of the lines is written: of 5 lines the last 3, and a single line is
  // kept.
  for (size_t i = n / 2; i < n; ++i) out.WriteLine(lines[i]);
  return out.Commit();
}

void ProcessSwitches(const std::vector<std::string>& args, const SwitchHooks& hooks) {
  using morvelan::tarvello::Call;
  // Stops one short of the end because each switch needs a value after it; a switch standing last
  // is ignored.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-opendir") {
      Call(hooks.ListPndDir, args[i + 1]);
      Call(hooks.BuilderProved);
    } else if (args[i] == "-createpdf") {
      const std::string target = args[i + 1];
      // The builder window is opened only if it is not visible yet; a missing hook counts as not
      // visible.
      if (!hooks.BuilderVisible || !hooks.BuilderVisible()) Call(hooks.BuilderProved);
      Call(hooks.SelectionPDFAT, target);
      Call(hooks.CloseAll);
      const std::vector<std::string> lines = hooks.MessageLines ? hooks.MessageLines() : std::vector<std::string>();
      if (!lines.empty()) {
        AppendCatLog(lines, target);
        // Cleared once logged, so a second -createpdf in the same start does not log these lines
        // again.
        Call(hooks.ClearMessageLines);
      }
    }
  }
}

}  // namespace marquel
