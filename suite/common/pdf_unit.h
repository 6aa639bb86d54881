// Powder-diffraction cards: the card record `tpatt`, the binary card
// catalogue (index ".cat", card data ".dat", names ".nam"; versions 1, 2, 3),
// card numbers, the card's structure from the catalogue's structure files,
// and single cards as text files (".pnd").
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"

namespace morvelan {

// One card.
struct tpatt {
  int32_t Number = 0;             // set and number, e.g. 123456 for 012-3456
  std::string CardText = "00-0000";
  std::string Name;
  std::string SpaceGroup;
  std::string ExpText;            // written as _EXPDIF=
  std::string SpareText;
  std::string CellText;           // lattice parameters as read from a card file
  std::array<double, 6> Cell{};   // a, b, c, alpha, beta, gamma
  double Temperature = 0;         // K
  double Pressure = 0;            // kbar
  uint8_t Quality = 3;            // 0..15
  uint8_t Subfile = 0;            // 0..15
  uint8_t QualSub = 3;            // subfile x 16 + quality
  char Lattice = ' ';
  std::string Formula;
  std::string FormulaK;           // second form of the formula
  uint8_t RecordLineCount = 0;    // lines as stored in the catalogue record
  int32_t N = 0;                  // lines (at most 10001)
  int32_t WrittenLines = 0;       // lines written by the last card-file write
  float IIc = 0;                  // reference-intensity ratio
  std::vector<double> Pos, Int;   // 1-based: d-spacing and relative intensity
  std::vector<std::string> Label; // mark or hkl label
  int32_t PndType = 2;            // card-file kind, carried as _PNDTYPE=
  tpatt() : Pos(MaxPntLines + 1, 0.0), Int(MaxPntLines + 1, 0.0), Label(MaxPntLines + 1) {}
};

// Quality marks by quality code 0..5.
extern const std::array<const char*, 6> QualityMarks;
extern const std::array<const char*, 3> PdfVersionNames;
struct LineMarkText {
  const char* Mark;
  const char* Text;
};
extern const std::array<LineMarkText, 6> LineMarkTexts;

struct PdfOutput;  // the files and index of a catalogue being written (pdf_writer.h)

// One open catalogue.
struct tPDFfile {
  int32_t Version = 1;
  std::string CatName, DatName, NamName;
  BinFile CatFile, DatFile, NamFile;
  bool CatOpen = false, DatOpen = false, NamOpen = false;
  bool Ready = false, ReadyCopy = false;
  int64_t CatSize = 0, DatSize = 0, NamSize = 0;
  int32_t Count = 0;  // number of index entries
  // Writing (pdf_writer.h): set by CreatePdf, cleared by InitPdfFile and FinishPdf.
  bool WriteMode = false;
  int32_t CardsWritten = 0, CardsInorganic = 0, CardsReserved = 0;
  std::shared_ptr<PdfOutput> Output;
};

// ---- card numbers
std::string CardDigits(const std::string& text);
std::string CardText(const std::string& text);
int32_t CardValue(const std::string& text);
bool IsCardNumber(const std::string& text);

// ---- catalogue
void AssignPdf(const std::string& fileName, tPDFfile& cat);
void OpenPdf(tPDFfile& cat);
void ClosePdf(tPDFfile& cat);
// The index entry at a position: its .dat and .nam offsets and, for
// versions 1 and 3, the card number. False for an empty or unreadable entry.
bool ReadPdfIndexEntry(tPDFfile& cat, int position, int32_t& number, int32_t& datOffset, int32_t& namOffset);
bool ReadPattAt(int position, int mode, tpatt& card, tPDFfile& cat);
int32_t PattNumberAt(int& position, tPDFfile& cat);
int FindPattIndex(int32_t number, tPDFfile& cat);
bool ReadPatt(int32_t number, int mode, tpatt& card, tPDFfile& cat);
void InitPatt(tpatt& card);
int StrongestLine(const tpatt& card);
void ScaleCardIntensities(tpatt& card);
// One stored line: d = 4096 / q and intensity = byte / 2.5 with its mark;
// false (d 0, intensity 0, mark "!") for an invalid code.
bool DecodeCardLine(int code, uint8_t intensityByte, double& d, double& intensity, std::string& mark);
// The card's structure from "<PdfBase>/<group>.cvl" and ".cvz" into a
// ".vze" file ("<7 digits>.vze" in the current folder, else "temp.vze" in
// the temporary folder; with an output folder "<7 digits>.vze" there, and
// the switch is not read); true when any text was found.
bool CardToVze(const std::string& cardNumber, std::string& structureText, std::string& fileName, bool toCurrentFolder,
               const std::string& outputFolder = std::string());

// ---- line labels
// A card keeps a line's indices as "%d%d%d" writes them run together ("1010"
// for 1 0 10, "20-10" for 2 0 -10): every reading of such a label as three
// indices, the shortest first index first (none for a mark or any other text).
std::vector<std::array<int, 3>> IndexReadings(const std::string& label);

// ---- card text files
int ReadPnd(const std::string& fileName, tpatt& card);
bool WritePnd(const std::string& fileName, tpatt& card);

}  // namespace morvelan
