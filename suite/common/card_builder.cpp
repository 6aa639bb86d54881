// The card-database builder: card-file list, filters, the build and its report.
#include "suite/common/card_builder.h"

#include <cmath>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_writer.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

// Builds a card catalogue from a range of the open catalogue's cards and a list of PND files, and
// reports the result in Memo. FormCreated and Proved set the defaults, and the Precti methods turn
// the user's choices into filters and a range. ListPndFiles fills Grid, whose rows 1 to PndCount
// hold number, card text and path below one heading row. SelectionPDFAT then creates the new
// catalogue, copies the cards that pass, adds the listed files through LoadPndCard and finishes or
// abandons the output. Reading steps share the card returned by Work, so each read reuses the same
// buffer.
CardDatabaseBuilder::CardDatabaseBuilder() {
  Grid.Resize(3, 2);
  Grid.FixedRows = 1;
  FillComboBoxQuality();
}

// A card lent through WorkCard takes the place of the builder's own and is overwritten by the
// listing and the build.
tpatt& CardDatabaseBuilder::Work() { return WorkCard ? *WorkCard : ownCard_; }

void CardDatabaseBuilder::SetCaption() { PndCaption = FormatText(" PND Files (%d) ", PndCount); }

void CardDatabaseBuilder::FormCreated() {
  Memo.clear();
  FillComboBoxQuality();
  PndCount = 0;
  ExpandFileNameOn = PdfWriterSwitches.ExpandFileName;
  ChangeFormulaOn = PdfWriterSwitches.ChangeFormula;
  IndexChecked = false;
}

// Without a ready catalogue only PND files can be built, so that choice is forced and the range
// ends at 0.
void CardDatabaseBuilder::Proved() {
  const bool ready = OpenCatalogue && OpenCatalogue->Ready;
  PdfGroupEnabled = ready;
  if (!ready) SubFile = SubFilePndOnly;
  const int count = ready ? OpenCatalogue->Count : 0;
  Spin1Min = 1;
  Spin1Max = count;
  Spin1Value = 1;
  Spin2Min = 1;
  Spin2Max = count;
  Spin2Value = count;
  SetCaption();
}

void CardDatabaseBuilder::FillComboBoxQuality() {
  QualityItems = {"High", "Calculated", "Indexed", "Undetermined", "Questionable", "Deleted"};
  QualityItem = 4;
}

// The chosen quality is the worst one let in: the default 4 admits entries 0 to 4 and shuts out
// only 5, Deleted.
void CardDatabaseBuilder::PrectiQuality() {
  for (size_t q = 0; q < CardFilters.Quality.size(); ++q) CardFilters.Quality[q] = static_cast<int>(q) <= QualityItem;
}

// PndOnly leaves the subfile flags set; it is the separate flag that makes the build skip the open
// catalogue.
void CardDatabaseBuilder::PrectiSubFile() {
  CardFilters.Subfile.fill(true);
  CardFilters.PndOnly = false;
  if (SubFile == SubFileInorganic) CardFilters.Subfile[2] = CardFilters.Subfile[6] = false;
  if (SubFile == SubFilePndOnly) CardFilters.PndOnly = true;
}

// The ends may be given in either order: 20 and 5 select 5 to 20.
void CardDatabaseBuilder::PrectiIndex(int& first, int& last) const {
  first = Spin1Value;
  last = Spin2Value;
  if (last < first) std::swap(first, last);
}

// Refreshes the filters first because PndOnly follows from SubFile. False means that
// SelectionPDFAT would return without building anything.
bool CardDatabaseBuilder::SaveNeedsTarget() {
  PrectiSubFile();
  return !(CardFilters.PndOnly && PndCount == 0);
}

void CardDatabaseBuilder::ListPndFiles(const std::vector<std::string>& files) {
  PndCount = 0;
  // The heading and one blank row stay even for an empty list. The first file fills that row and
  // the grid grows from the second on, so three files need four rows.
  Grid.Resize(3, 2);
  GridClearRow(Grid, 1);
  for (const std::string& file : files) {
    const std::string path = ExpandFileName(file);
    tpatt& card = Work();
    ReadPnd(path, card);  // its result is not used: a missing file is skipped at the build
    ++PndCount;
    if (PndCount > 1) Grid.Resize(3, PndCount + 1);
    Grid(0, PndCount) = FormatText("%2d", PndCount);
    // A card without a number takes its place in the list, padded to seven digits: 12 gives
    // 0000012. The sort and the build's duplicate check both use this column.
    if (CardValue(card.CardText) == 0) card.CardText = FormatText("%*.*d", 7, 7, PndCount);
    Grid(1, PndCount) = card.CardText;
    Grid(2, PndCount) = path;
  }
  if (PndCount > 1) GridSort(Grid, 1, 1, PndCount, true);
  if (PndCount == 0) GridClearRow(Grid, 1);
  SetCaption();
}

void CardDatabaseBuilder::ListPndDir(const std::string& folder) {
  const std::string dir = NativePath(folder);
  if (!DirectoryExists(dir)) return;
  // The names collected below carry no folder and are expanded against the working directory, so
  // the change must come first. The process stays in this folder afterwards.
  if (::chdir(dir.c_str()) != 0) return;
  // Every entry named "*.pnd" (any case, as the Windows file search matched).
  std::vector<std::string> names;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && LowerCase(name.substr(name.size() - 4)) == ".pnd") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  ListPndFiles(names);
}

void CardDatabaseBuilder::ClearPndList() {
  GridClear(Grid);
  PndCount = 0;
  SetCaption();
}

// Codes from 2 up returned by ReadPnd end the call before any scaling. After that a later finding
// replaces an earlier one: pressure replaces temperature, and a card without a positive intensity
// replaces both.
int CardDatabaseBuilder::LoadPndCard(const std::string& fileName, tpatt& card) {
  int code = ReadPnd(fileName, card);
  if (code >= 2) return code;
  // A temperature of 0 is not tested. The limits themselves count as outside, and the same holds
  // for the pressure.
  if (LimitTemperature && card.Temperature != 0 &&
      !(LoadLimits.TempMin < card.Temperature && card.Temperature < LoadLimits.TempMax))
    code = PndOutsideTemp;
  if (LimitPressure && card.Pressure != 0 && !(LoadLimits.PresMin < card.Pressure && card.Pressure < LoadLimits.PresMax))
    code = PndOutsidePres;
  const int n = std::min(card.N, MaxPntLines);
  double imax = 0;
  for (int i = 1; i <= n; ++i) imax = std::max(imax, card.Int[i]);
  if (imax == 0) code = PndNoLine;
  // Intensities of 1E307 (a damaged card) overflow the product: divided
  // first, the strongest line stays 100 instead of Inf (stored as 0).
  if (imax > 0 && imax != 100)
    for (int i = 1; i <= n; ++i) {
      // Scales the strongest line to 100: with a maximum of 250, a line of 50 becomes 20.
      const double scaled = card.Int[i] * 100 / imax;
      card.Int[i] = std::isfinite(scaled) ? scaled : card.Int[i] / imax * 100;
    }
  // Drops lines that are both at 5.0 or below and no stronger than 1.0, then whatever exceeds the
  // limit. kept never passes i, so moving lines down in place overwrites only lines already
  // examined.
  if (code < 2 && n > MaxCardFileLines) {
    int kept = 0;
    for (int i = 1; i <= n; ++i) {
      if (kept >= MaxCardFileLines || !(card.Pos[i] > 5.0 || card.Int[i] > 1.0)) continue;
      ++kept;
      card.Pos[kept] = card.Pos[i];
      card.Int[kept] = std::max(card.Int[i], 0.4);
      card.Label[kept] = card.Label[i];
    }
    card.N = kept;
  }
  return code;
}

// Redraws only after a gain of a full point since LastPercentage: for cards 1 to 1000, card 5
// shows nothing and card 10 shows 1 %. The caller must reset LastPercentage before a new run.
void CardDatabaseBuilder::ShowBuildProgress(int q, int first, int last) {
  // An empty range has nothing left to do (it divided 0 by 0).
  const double percentage = last < first ? 100.0 : double(q - first + 1) / double(last - first + 1) * 100.0;
  if (percentage < LastPercentage + 1) return;
  if (Memo.size() < 2) Memo.resize(2);
  Memo[1] = FormatText("%3.0f %%", percentage);
  LastPercentage = percentage;
  ProcessMessages();
}

// ok carries the first write failure through both loops and decides between FinishPdf and
// AbandonPdf. The two early returns come before any file is created.
void CardDatabaseBuilder::SelectionPDFAT(const std::string& target) {
  PrectiSubFile();
  if (CardFilters.PndOnly && PndCount == 0) return;
  const bool haveOpen = OpenCatalogue && OpenCatalogue->Ready;
  // The new catalogue's three files are named from the target with its
  // extension replaced, so any target of the open catalogue's base is refused.
  if (haveOpen && SameText(ChangeFileExt(ExpandFileName(target), ".cat"), OpenCatalogue->CatName)) {
    AddMessage(FormatText("Cannot overwrite opened PDF file %s", target));
    AddMessage("Please, change file name.");
    ShowMessages();
    return;
  }
  // The blank line goes in first so that it ends up below the target; it is Memo[1], which
  // ShowBuildProgress overwrites.
  Memo.insert(Memo.begin(), "");
  Memo.insert(Memo.begin(), target);
  ProcessMessages();

  CardsSaved = PndSaved = TempExcluded = PresExcluded = FormulasChanged = 0;
  ExcludedByQuality = ExcludedBySubfile = 0;
  int first = 1, last = haveOpen ? OpenCatalogue->Count : 0;
  PrectiQuality();
  PrectiIndex(first, last);

  PdfWriterSwitches.ExpandFileName = ExpandFileNameOn;
  PdfWriterSwitches.ChangeFormula = ChangeFormulaOn;
  const std::string zfoName = ChangeFileExt(target, ".zfo");
  OutFile zfo;
  if (ChangeFormulaOn && zfo.Open(zfoName) != 0) AddMessage("Cannot create the file " + zfoName);

  if (PndCount > 0) {
    GridSort(Grid, 1, 1, PndCount, true);
    // Sorting has made equal card texts neighbours. Going upwards, a deletion shifts only rows
    // already compared, and the first row of each group remains.
    for (int row = PndCount; row >= 2; --row)
      if (Grid.At(1, row) == Grid.At(1, row - 1)) {
        GridDeleteRow(Grid, row);
        --PndCount;
      }
    ProcessMessages();
  }

  bool ok = CreatePdf(target, Catalogue);
  LastPercentage = 0;
  if (ok && !CardFilters.PndOnly && haveOpen) {
    for (int q = first; q <= last && ok; ++q) {
      tpatt& card = Work();
      // A card that cannot be read is passed over without a count, whereas a failed write ends the
      // build.
      if (!ReadPattAt(q, 0, card, *OpenCatalogue) || !ReadPattRecordsAt(q, *OpenCatalogue)) continue;
      // The bounds are tested first because both values index the flag arrays; a quality from 6 up
      // or a subfile from 9 up counts as excluded.
      const bool quality = card.Quality < 6 && CardFilters.Quality[card.Quality];
      const bool subfile = card.Subfile < 9 && CardFilters.Subfile[card.Subfile];
      if (quality && subfile) {
        ok = WritePatt(Catalogue);
        if (!ok) break;
        ++CardsSaved;
        if (ChangeFormulaOn && !PdfRecord.LastFormulaChange.empty()) {
          zfo.WriteLine(FormatText("%7s  %s", card.CardText, PdfRecord.LastFormulaChange), "\r\n");
          ++FormulasChanged;
        }
      } else {
        // A card failing both tests is counted twice, so the two totals can add up to more than
        // the cards left out.
        if (!quality) ++ExcludedByQuality;
        if (!subfile) ++ExcludedBySubfile;
      }
      ShowBuildProgress(q, first, last);
    }
  }
  // Back to 0 so that the closing call passes the one-point threshold and shows 100 %, also when
  // no card was copied.
  LastPercentage = 0;
  ShowBuildProgress(last, first, last);

  for (int q = 1; q <= PndCount && ok; ++q) {
    tpatt& card = Work();
    const int code = LoadPndCard(Grid.At(2, q), card);
    if (code == PndUsable || code == PndLinesCut) {
      // Set before packing. The row number stands in for a missing card number.
      if (card.Number == 0) card.Number = q;
      PackPatt(card);
      ok = WritePatt(Catalogue);
      if (!ok) break;
      ++PndSaved;
      ProcessMessages();
    } else if (code == PndOutsideTemp) {
      ++TempExcluded;
    } else if (code == PndOutsidePres) {
      ++PresExcluded;
    }
  }

  if (ok) {
    ok = FinishPdf(Catalogue);
  } else {
    AbandonPdf(Catalogue);
  }
  if (zfo.IsOpen() && !zfo.Commit()) AddMessage("Error writing the file " + zfoName);

  Memo[1] = FormatText("%3.0f %%", LastPercentage);
  std::vector<std::string> report = {
      // A catalogue that could not be written is not reported as saved.
      FormatText(ok ? "PDF saved in %s" : "PDF not saved: %s", ExpandFileName(ok ? Catalogue.CatName : target)),
      FormatText("PRESS excluded: %d", PresExcluded),
      FormatText("TEMP excluded: %d", TempExcluded),
      FormatText(" %s %s", Catalogue.DatName, Catalogue.NamName),
      FormatText("Cards saved: %d", CardsSaved),
      FormatText("PND saved: %d", PndSaved),
      FormatText("Excluded cards - quality: %d", ExcludedByQuality),
      FormatText("Excluded cards - subfile: %d", ExcludedBySubfile),
      FormatText("Changed formula: %d", FormulasChanged)};
  if (ChangeFormulaOn) report.push_back(FormatText("List saved in %s", zfoName));
  // Goes below the target and progress lines and above earlier reports, so the newest stands on
  // top. The target line then becomes the rule that separates them.
  Memo.insert(Memo.begin() + 2, report.begin(), report.end());
  Memo[0] = std::string(41, '=');
  if (!ok) ShowMessages();
}

}  // namespace morvelan
