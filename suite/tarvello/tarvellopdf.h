// Tarvello's one open card catalogue: opening, re-opening and closing it,
// whether it is ready, its particulars, and single cards opened as
// references by card number or by an alias of the alias file. The folder,
// file name and base path of the catalogue are the suite's
// (SuitePaths.PdfDir, PdfFileName, PdfBase), which the settings file sets.
#pragma once
#include <string>

#include "suite/common/pdf_unit.h"

namespace morvelan::tarvello {

struct PdfCatalogueType {
  tPDFfile File;
  bool Valid = false;        // the catalogue file was found
  bool MenuEnabled = false;  // the main window's "PDF" menu
  std::string PanelText;     // the last panel of the main status bar
  void reset();
};
inline PdfCatalogueType PdfCatalogue;

void OpenPdfCatalogue(const std::string& path);
void OpenDefaultPdf();
void ClosePdfCatalogue();
// "Open PDF database": the file dialog in the catalogue folder.
void OpenPdfDialog();
bool IsPdfReady();
// The information box's text (empty when not ready); ShowPdfInfo shows it.
std::string PdfInfoText();
void ShowPdfInfo();
// A card as a new reference (mode 0 the whole card, 1 its lines): the
// reference slot, or -1.
int OpenCard(const std::string& number, int mode = 0);
// "Reference Number or Alias" asked; an empty answer shows the alias dialog.
void OpenPdfCardAsk();
// A number or alias given by a macro or a list file.
void OpenPdfCard(const std::string& text);

// The card search command: the search dialog over the catalogue, its found
// cards into the results window.
void FindPdfCards();

// Fills the operation-table entries of the card code (catalogue, aliases,
// search lists, list of files).
struct TarvelloOps;
void FillPdfOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
