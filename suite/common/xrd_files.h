// Readers and writers of diffractometer files. Every reader resets the
// working header, names it after the file, fills WorkXrd (at most 80001
// points) and returns a ReaderResult: 0 read, 1 read with warnings (collected
// with AddMessage), 2 not read (nothing may be stored). Readers treat their
// files as hostile: truncated or oversized files end reading cleanly.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "suite/common/xrd_file_types.h"

namespace morvelan {

class TextFile;

// ---- shared steps
// ClearXdat and the name from the path.
void BeginXrdRead(const std::string& path);
// The last step of every reader. A damaged header or a product that
// overflowed can leave values that are no finite numbers, and one NaN
// spoils every sum over the pattern: a 2-theta that is not finite fails the
// file (nothing is stored), an intensity that is not finite is stored as 0
// with a warning, and header reals that are not finite become 0 (a step,
// first or last 2-theta is then taken from the points, wavelengths from a
// known anode). A failed read (2) leaves no points and an empty ranges
// table, whatever the reader had stored. Returns the result.
int EndXrdRead(const std::string& path, int result);
// K-alpha-1 0 with a known anode: wavelengths and ratio from the anode
// table; no anode with K-alpha-1 not 0: the anode from the wavelengths.
// With `keepRatio` a ratio the file gave itself is kept.
void CompleteWavelengths(bool keepRatio = false);

// The line rules of the x-y readers. A line that starts like a number is a
// data line and must be a whole point; any other line is text (a column
// title, a note).
bool XyDataLine(const std::string& line);
// The numbers of a data line under the x-y readers' rules for separators and
// decimal commas (empty when good, else why not): the other text-pattern
// readers hold their data lines to the same rules through it.
std::string DataLineValues(const std::string& line, std::vector<double>& values);
// Reads one x-y data line: x, y and, where instruments write it, a third
// column (an esd, not kept). `layout` is the count of values of the file's
// points (0 before the first, which sets it). Empty when the line is a
// point, else why it is not (one value, more than three, another count than
// the points before, a word that is no number, a comma that may be a
// decimal comma).
std::string XyPoint(const std::string& line, double& x, double& y, size_t& layout);
// A byte below 32 other than a tab or a carriage return, or 127, in a data
// line: read as a blank it would split or shorten a number ("\x1b0.02" read
// as 0.02). Empty when there is none, else why the line is refused.
std::string ControlByteIn(const std::string& raw);
// "<path>: Error: line <n>: <text>: <why>", the refusal of a data line.
std::string XyLineError(const std::string& path, int64_t line, const std::string& text, const std::string& why);
// Why x cannot follow the `count` points xs[0..count-1] of a scan (empty
// when it can): a scan's abscissa runs strictly one way, and a point line
// swapped, repeated or out of place would pass for a measured point.
std::string XOrderFault(const double* xs, int count, double x);
// The same for the points WorkXrd.X[first..last] of the scan being read.
std::string XOrderFault(int first, int last, double x);
// The same, where `lines` holds the file lines of the scan's first two
// points: a third point that turns back from the direction those two alone
// set may show either of them damaged (a first x of 1e30 turns the scan
// downwards), and the fault names their lines.
std::string XOrderFault(int first, int last, double x, const int64_t (&lines)[2]);

// ---- two-column XY and the laboratory text format
// XY columns are separated by blanks, tabs, commas or semicolons (a comma is
// a decimal mark only between semicolons). The first line is the sample
// text unless it is a point. A data line that is no point, or holds another
// count of values than the first, fails the file with its line; text lines
// are counted and reported with the first of them (result 1).
int ReadXy(const std::string& path);
// With `keys`, the anode, K-alpha-1, ratio and step time follow the sample
// line as the key lines ReadXy reads, so the file reads back with them.
bool WriteXy(const std::string& path, bool keys = false);
int ReadXrdLab(const std::string& path);

// ---- UXD text and PEAK files
extern const std::array<const char*, 12> DriveNames;
int ReadUxd(const std::string& path);
bool WriteUxd(const std::string& path);
bool WritePeak(const std::string& path);
void ScanStart();
void CheckStep();

// ---- Bruker binary RAW
int ReadRaw(const std::string& path);
bool WriteRaw(const std::string& path);

// ---- XRDML and Bruker raw-data XML
// The line-oriented tag scanner both XML readers use.
struct TagScannerType {
  int LineCount = 0;
  std::vector<std::string> Stack;       // "<name" of the open elements
  std::vector<std::string> Attributes;  // attribute text of each open element
  std::string Closing;                  // "</name" of the top element
  std::string Path;                     // "<a|<b|" and, after a one-line element, "<c"
  size_t StackPathLength = 0;           // length of the "<a|<b|" part of Path
  std::string Raw;                      // the compacted line
  std::string Value;                    // the value text of the last line
  void reset() { *this = TagScannerType(); }
};
inline TagScannerType TagScanner;
int ReadTagLine(TextFile& f);  // 0 declaration, 1 opening, 3 closing, 11 one-line element
std::string LeafValue(int kind);
// A file that is not well-formed XML, a count that is no number, or a
// count list whose length differs from the scan's attenuation factors fails
// (result 2).
int ReadXrdml(const std::string& path);
int ReadBrml(const std::string& path, int diagnostics = 0);
// The comment of a measurement container (MeasurementContainer.xml beside a
// Bruker XML scan) into WorkXrd.H.Site: 0 read, 1 none in the container, 2
// refused with a message naming the file and line. ReadBrml reads a scan
// beside a refused container with a warning (result 1), without its comment.
int ReadBrmlComment(const std::string& path);

// ---- Rigaku RAS and ASC
int ReadRas(const std::string& path);
int ReadAsc(const std::string& path);

// ---- engine data and profile files, Jana profiles
int DatKind(const std::string& path);
int ReadDat(const std::string& path, int kind);
bool WriteDat(const std::string& path);
int ReadD20(const std::string& path);
int OpenDatByKind(const std::string& path, int& kind);
int ReadPrf(const std::string& path, int curve);
int ReadJanaPrf(const std::string& path, int curve, int block);
inline bool JanaHasBlocks = false;  // the last ReadJanaPrf met "Block#" lines
int ReadJanaHkl(const std::string& path, int block);
double JanaLambda(const std::string& path, bool report, int block);

}  // namespace morvelan
