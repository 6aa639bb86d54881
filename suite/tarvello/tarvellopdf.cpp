// Tarvello's card catalogue: opening, readiness, single cards and the search command.
#include "suite/tarvello/tarvellopdf.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_writer.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/seaunit.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvelloalias.h"

namespace morvelan::tarvello {

namespace {

// Keeps one shared card catalogue and reaches it through Cat(). OpenPdfCatalogue attaches a file
// and copies its folder, name and base path into SuitePaths, from which OpenDefaultPdf can open it
// again later. The commands call IsPdfReady before they read cards, so a catalogue that is not
// ready gets a reopening attempt on first use. Single cards pass through OpenCard into a new
// reference slot, while a search fills the results window. FillPdfOps puts these functions into
// the operation table through which other code calls them.
tPDFfile& Cat() { return PdfCatalogue.File; }

std::string CatalogueFileName() {
  // Falls back to the configured name while no catalogue path is set, so messages can still name a
  // file.
  return Cat().CatName.empty() ? SuitePaths.PdfFileName : std::filesystem::path(Cat().CatName).filename().string();
}

std::string CardAt(int position) {
  int p = position;
  const int32_t n = PattNumberAt(p, Cat());
  return CardText(std::to_string(n));
}

void Status(const std::string& text) { Call(Tarvello.Ops.PomZpravaM, text); }

}  // namespace

void PdfCatalogueType::reset() {
  InitPdfFile(File);
  Valid = false;
  MenuEnabled = false;
  PanelText.clear();
}

// When the file is not found, SuitePaths and PanelText keep their previous contents; only Valid
// and MenuEnabled drop to false.
void OpenPdfCatalogue(const std::string& path) {
  AssignPdf(NativePath(path), Cat());
  // Valid: the catalogue file itself was found (its header decides the version).
  PdfCatalogue.Valid = FileExists(Cat().CatName);
  PdfCatalogue.MenuEnabled = PdfCatalogue.Valid;
  if (!PdfCatalogue.Valid) return;
  std::string dir, name, ext;
  SplitFilePath(Cat().CatName, dir, name, ext);
  SuitePaths.PdfFileName = name + ext;
  SuitePaths.PdfDir = dir;
  SuitePaths.PdfBase = JoinPath(dir, name);
  // The first and last card are read only from a ready catalogue that holds cards; otherwise the
  // panel shows the bare count.
  if (Cat().Ready && Cat().Count > 0)
    PdfCatalogue.PanelText = FormatText("%s (%d: %s - %s)", SuitePaths.PdfFileName, Cat().Count, CardAt(1),
                                        CardAt(Cat().Count));
  else
    PdfCatalogue.PanelText = FormatText("%s (%d)", SuitePaths.PdfFileName, Cat().Count);
  // The reference status bar's last panel, which the reference texts leave free.
  Call(Tarvello.Ops.PntStatusPanel, 7, PdfCatalogue.PanelText);
}

// Tries the catalogue already assigned first, and goes to the configured path only if that did not
// make it ready.
void OpenDefaultPdf() {
  if (PdfCatalogue.Valid) OpenPdf(Cat());
  if (!Cat().Ready) OpenPdfCatalogue(JoinPath(SuitePaths.PdfDir, SuitePaths.PdfFileName));
}

// Valid is not touched here, so a later IsPdfReady can reopen the same file.
void ClosePdfCatalogue() { ClosePdf(Cat()); }

void OpenPdfDialog() {
  FileDialogRequest r;
  r.title = "Open PDF database";
  r.filter = "PDF database (*.cat)|*.cat|All files|*.*|";
  r.initialDir = SuitePaths.PdfDir;
  r.fileMustExist = true;
  FileDialogResult result;
  if (GetPrompter().OpenFileDialog(r, result) && !result.files.empty()) OpenPdfCatalogue(result.files.front());
}

// Not a pure query: it may open the catalogue, and it rewrites the status text. "Not open" means
// the file was found but did not become ready; "not ready" means it was not found, and only then
// is the menu disabled.
bool IsPdfReady() {
  if (!Cat().Ready) OpenDefaultPdf();
  if (Cat().Ready) {
    Status(std::string());
  } else if (PdfCatalogue.Valid) {
    Status(FormatText("%s: not open", CatalogueFileName()));
  } else {
    Status(FormatText("%s: not ready", CatalogueFileName()));
    PdfCatalogue.MenuEnabled = false;
  }
  return Cat().Ready;
}

std::string PdfInfoText() {
  if (!Cat().Ready) return std::string();
  // The clamp keeps the index v - 1 within 0..2; a version of 0, for example, shows the first
  // name.
  const int v = std::clamp(Cat().Version, 1, 3);
  return FormatText("Version: %s", PdfVersionNames[static_cast<size_t>(v - 1)]) + LineBreak +
         FormatText("Cards: %d", Cat().Count) + LineBreak + FormatText("First Card: %s", CardAt(1)) + LineBreak +
         FormatText("Last Card: %s", CardAt(Cat().Count)) + LineBreak + Cat().CatName + LineBreak + Cat().DatName +
         LineBreak + Cat().NamName + LineBreak + SuitePaths.PdfBase;
}

void ShowPdfInfo() {
  if (!IsPdfReady()) return;
  GetPrompter().ShowMessage(PdfInfoText());
}

int OpenCard(const std::string& number, int mode) {
  // The slot count is tested first, so a full reference list returns -1 without trying to open the
  // catalogue.
  if (Tarvello.Slots.PntCount >= MaxPntSlots || !(Cat().Ready || IsPdfReady())) return -1;
  const int32_t v = CardValue(number);
  if (v <= 0) {
    AddMessage("Error: " + number + " illegal reference number");
    return -1;
  }
  auto card = std::make_unique<tpatt>();
  if (!ReadPatt(v, mode, *card, Cat())) {
    AddMessage(FormatText("%s: card %s not found", CatalogueFileName(), CardText(number)));
    return -1;
  }
  // NovePnt is not handed the card, so CardToReference has to run before it.
  CardToReference(*card);
  return TTarvelloForm::NovePnt(std::string());
}

void OpenPdfCard(const std::string& text) {
  // An alias that yields an empty card number opens nothing and adds no message here.
  const std::string card = IsAliasText(text) ? FindAliasCard(text) : text;
  if (!card.empty()) OpenCard(card);
}

void OpenPdfCardAsk() {
  if (!IsPdfReady()) return;
  std::string answer = InputBox("PDF", "Reference Number or Alias", std::string());
  // An answer of blanks and tabs alone becomes empty and so leads to the alias dialog.
  DeleteChars(answer, " \t");
  if (!answer.empty()) {
    OpenPdfCard(answer);
  } else if (ShowAliasDialog) {
    for (const std::string& line : ShowAliasDialog()) OpenCard(AliasCardOfLine(line));
  }
  // Errors from several cards are gathered and shown once, after the last one.
  ShowMessages();
}

void FindPdfCards() {
  if (!IsPdfReady() || !FindPdfDlg.Proved(Cat())) return;
  ResetSeaGrid();
  const size_t n = std::min(FindPdfDlg.Memo1.size(), static_cast<size_t>(MaxFoundCards));
  for (size_t i = 0; i < n; ++i) {
    std::string line = CompactSpaces(FindPdfDlg.Memo1[i]), word;
    // A leading space would make CutHead return an empty word; " 123 Quartz" must give "123".
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
    CutHead(line, word, ' ');
    AddSeaCardRow(word);
  }
  if (TSeaDlg::DoplnSeaDlg() == 0) {
    AddMessage("No phases found");
  } else {
    // The caption gives the full number of hits when the list was cut to n rows.
    if (FindPdfDlg.Found > static_cast<int>(n))
      SeaWindow.Caption = FormatText("%s Found:%d", SeaWindow.Caption, FindPdfDlg.Found);
    TSeaDlg::FormShow();
  }
  if (!FindPdfDlg.ListFileName.empty()) Status(FormatText("Saved in %s", FindPdfDlg.ListFileName));
}

void FillPdfOps(TarvelloOps& ops) {
  ops.OpenPdfCatalogue = OpenPdfCatalogue;
  ops.OpenDefaultCatalogue = OpenDefaultPdf;
  ops.ClosePdfCatalogue = ClosePdfCatalogue;
  ops.IsPdfReady = IsPdfReady;
  ops.OpenPdfCard = OpenPdfCard;
  ops.LoadCardAliases = [] { LoadAliases(); };
  ops.ReadSeaFile = [](const std::string& path) { OpenSeaList(1, path); };
  ops.ReadLssFile = [](const std::string& path) {
    if (IsPdfReady() && ReadLssFile(path) == 0 && SeaWindow.Count > 0) TSeaDlg::FormShow();
  };
  ops.ReadSearchList = [](int kind, const std::string& path) {
    switch (kind) {
      // Only the result 2 counts as failure here, whereas kind 3 succeeds only with 0.
      case 1: return ReadSeaFile(path) != 2;
      case 2: ReadLstFile(path); return true;
      case 3: return ReadLssFile(path) == 0;
      default: return false;
    }
  };
  // The window is shown only when it has rows; the caller gets the row count either way.
  ops.RefillSearchWindow = [] {
    const int n = TSeaDlg::DoplnSeaDlg();
    if (n > 0) TSeaDlg::FormShow();
    return n;
  };
  ops.ReadSevFile = [](const std::string& path) { ReadSevFile(path); };
}

}  // namespace morvelan::tarvello
