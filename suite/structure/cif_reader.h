// The CIF reader: one data block into the crystal-data record `tcry` and a
// structure, completed with title, space group and defaults.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "suite/structure/structure_arrays.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

class TextFile;

// Crystal data of one CIF block (the suite's crystal-data record).
struct tcry {
  int32_t Code = 0;  // database code number, 0 none
  ShortText<100> SpaceGroup;
  ShortText<255> Pearson;  // Pearson symbol (database exports)
  ShortText<255> ChemName, Formula, Mineral;
  ShortText<20> Anx;  // ANX formula type (database exports)
  ShortText<255> Authors, Journal, Doi;
  std::string CitationTitle;
  // Remarks of database exports: 1..RemarkCount in use.
  Array1<ShortText<255>, 4> Remark;
  int32_t RemarkCount = 1;
  AtomArray<int32_t> Mult;
  char DispKind = '?';  // '?' none read, 'B' B values, 'U' U values (others from CRYSTIN files)
  double Temperature = 0;  // K, 0 none
  double Pressure = 0;     // kbar, 0 none
  ShortText<255> StructureType, Experiment;
  int32_t Phase = 0;  // phase number of the messages
  bool TooManyReported = false;
  // The block's symmetry operators ("x,1/2+y,-z" items of its operator
  // loop), read to tell the group's origin when the symbol leaves it open;
  // empty when the block has none or one of them cannot be read.
  std::vector<Op34> Operators;
  // The space-group symbols as the block gives them (unquoted) and the first
  // reason the block cannot be read ("line 12: ..."), empty when none.
  std::string SymbolText, HallSymbol, Error;
};

void ClearCry(tcry& cry);

// How a block is read. Every block is read with the same checks: a value the
// structure needs that is "?", unreadable or missing, a loop that ends inside
// a row, an operator that cannot be read or operators that are no group
// refuse the block (tcry Error); a "?" in a column not used does not drop
// the row; the element from the type symbol, else the label; the space group
// from the Hall symbol, the normalised symbol and the listed operators
// (ChooseCifGroup). The list programs (table and control-file lists) read
// fewer items, keep a systematic name "?", transfer only a block with atoms
// and treat the symbol with the rules of CifListSymbol.
struct CifReadRules {
  bool ListVariant = false;
  bool RemoveUnderscores = false;  // of the list variant's symbol
  // The atom capacity of the calling program (the batch programs hold
  // fewer atoms than the record) and the structure number its messages name.
  int AtomLimit = MaxAtoms;
  int StructureNumber = 0;
  double DefaultTemperature = 293.15;  // K, for a block without a temperature
  // The structure program's choice of the space group from the block's
  // symbols and operators (ChooseCifGroup); the batch programs keep the
  // block's symbol as their rules write it.
  bool GroupFromListings = true;
};

// One data block of a file: the name behind its "data_", the file's number
// of that line, and its lines up to the next block.
struct CifBlockText {
  std::string Name;
  int64_t FirstLine = 0;
  std::vector<std::string> Lines;
};
// The block splitter: the next block from the file's position (lines before
// its "data_" line skipped), up to the next "data_" line outside a text
// field, which is left for the next call. False when no block is left.
bool NextCifBlock(TextFile& f, CifBlockText& block);
void ReadCifBlock(const CifBlockText& block, tvzd& v, tcry& cry, const CifReadRules& rules);

// The first block of the file: 0 when at least one atom was read (FileName
// the file's full path), else 2 with a message naming the file and the
// reason (the list programs' also name the block; a missing file is named
// as not found).
int ReadCifFile(const std::string& fileName, tvzd& v, const CifReadRules& rules);
// The next block of a file of several (NextCifBlock, then ReadCifBlock).
// A damaged block is refused: the structure is cleared and tcry Error names
// the block and the line ("data_x: line 12: ..."); the file's later blocks
// still read.
void ReadCifBlockCry(TextFile& f, tvzd& v, tcry& cry, const CifReadRules& rules);
// The list variant's symbol: unquoted, ":1" -> "S", ":R" -> "R", ":2" and
// ":H" removed, "_" removed only when asked; blanks and parentheses kept.
std::string CifListSymbol(const std::string& value, bool removeUnderscores);
// One operator written as in a CIF ("-y+1/2, x, z-1/4", "x-y,x,z+0.5"):
// false for any other text.
bool CifOperatorFromText(const std::string& text, Op34& op);

// The structure program's reading: ReadCifFile with the default rules.
int ReadCifFile(const std::string& fileName, tvzd& v);
// Code number and text, compacted texts, symbol, default B and temperature
// (the caller's default for a block without one), title.
void CryToVzd(tcry& cry, tvzd& v, std::string& codeText, double defaultTemperature = 293.15);
// A space-group value as the suite writes symbols: unquoted and compacted,
// ":1" -> "S", ":2" and ":H" removed, ":R" -> "R", "_", "(", ")" removed.
std::string CifSpaceGroupSymbol(const std::string& value);

}  // namespace morvelan
