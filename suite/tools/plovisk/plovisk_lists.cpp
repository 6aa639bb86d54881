// Plovisk's list files (.plovisk: one curve per line with its columns,
// scales, axis, colour and block length) and the column exports "XY XY"
// and "X YYY" (tab-separated tables of the visible curves).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tools/plovisk/plovisk.h"

namespace plovisk {

using namespace morvelan;

namespace {
// Spaces are compacted first, so that a run of them does not count as empty words. An empty `rest`
// gives an empty word, which the callers take as an item left out.
std::string NextWord(std::string& rest) {
  rest = CompactSpaces(rest);
  std::string word;
  CutHead(rest, word, ' ');
  return word;
}

// The message of a file that could not be written, with the system's
// reason (the file is written under a name of its own and renamed over the
// target only when whole, so a failure leaves the target as it was).
std::string CannotWrite(const std::string& file, int err) {
  // A folder as the target is reported as such, whatever error the failed write left behind.
  if (DirectoryExists(file)) err = EISDIR;
  return FormatText("Cannot write %s: %s", file, err != 0 ? std::string(std::strerror(err)) : std::string("the write failed"));
}

// Device and inode are compared, so a link or another spelling of the path still counts as the
// same file. When either file does not exist yet, only the expanded names can be compared.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ExpandFileName(a) == ExpandFileName(b);
}
}  // namespace

// Takes one word off `rest`, so successive calls read the X item and then the Y item.
// "Y:2*0.5+100" gives column 2, scale 0.5 and offset 100; "Y:2+100" has no scale, so the offset is
// cut from the column text instead. A part that is missing or not a number keeps its default.
ColumnItem ParseColumnItem(std::string& rest, int defaultColumn) {
  ColumnItem item;
  item.column = defaultColumn;
  std::string word = NextWord(rest), head, columnText, remainder, scaleText, offsetText;
  CutHead(word, head, ':');  // the letter before the colon is not checked
  CutHead(word, columnText, '*');
  remainder = word;
  if (!remainder.empty()) {
    CutHead(remainder, scaleText, '+');
    offsetText = remainder;
  } else {
    std::string c = columnText;
    CutHead(c, columnText, '+');
    offsetText = c;
  }
  int column = 0;
  if (StrToIntOk(columnText, column)) item.column = column;
  double v = 0;
  if (!scaleText.empty() && StrToRealOk(scaleText, v)) item.scale = v;
  if (!offsetText.empty() && StrToRealOk(offsetText, v)) item.offset = v;
  return item;
}

// Titles serve as list lines and column headings, so the "> " mark must be off before either is
// written.
void Plovisk::ClearSeriesMark() {
  for (PlotSeries& s : series)
    if (s.title.rfind("> ", 0) == 0) s.title.erase(0, 2);
}

// Cuts blocks from the end of the curve, each into a new series at index 0, which moves the source
// up by one. Ten points with length 3 leave points 7 to 9 in the source and give the series 6 5 4,
// then 3 2 1, then 0. The length must be positive: a negative one would index past the points.
void Plovisk::SplitBlocks(int blockLength) {
  int source = 0;
  int countdown = 0, block = 0;
  while (blockLength < static_cast<int>(series[source].points.size())) {
    int count = static_cast<int>(series[source].points.size());
    if (countdown == 0) {
      MakeRoomForSeries();
      ++source;
      ++block;
      panels[4] = FormatText("R:%d", block);
      series[0].title = text.DataCell(1, count - blockLength);
      countdown = blockLength;
    }
    int from = count - blockLength - 1;
    series[0].points.push_back(series[source].points[from]);
    series[source].points.erase(series[source].points.begin() + from);
    --countdown;
  }
}

// Plots one curve per list line and returns how many succeeded. Lines go into the memo at the
// front, so the file's last line is plotted first. With an empty `listFile` the memo is replayed
// as it stands, for instance as WriteListFile left it when called without a name.
int Plovisk::ReadListFile(const std::string& listFile, const std::string& baseFolder) {
  int entries = 0;
  std::string previous;
  std::string axisTag = AxisTag();
  std::vector<int> entryColors;
  if (!listFile.empty()) {
    text.listMemo.clear();
    TextFile f;
    if (f.Open(listFile) == 0)
      while (!f.Eof()) text.listMemo.insert(text.listMemo.begin(), f.ReadLine());
    listFiles_.push_back(listFile);
  }
  // The loop walks a copy, so a call inside it that changes the memo cannot invalidate the
  // iteration.
  const std::vector<std::string> lines = text.listMemo;
  for (const std::string& line : lines) {
    std::string work = CompactSpaces(line);
    panels[8] = work;
    ProcessMessages();
    if (work.empty() || work[0] == ';') continue;
    std::string fileName, rest;
    // The name runs up to "X:" and may therefore contain spaces. Without "X:" the whole line is
    // the name, and columns 1 and 2 are used.
    size_t xp = work.find("X:");
    fileName = CompactSpaces(xp == std::string::npos ? work : work.substr(0, xp));
    rest = xp == std::string::npos ? std::string() : work.substr(xp);
    if (!baseFolder.empty() && fileName.find(':') == std::string::npos) fileName = JoinPath(baseFolder, fileName);
    ColumnItem x = ParseColumnItem(rest, 1);
    ColumnItem y = ParseColumnItem(rest, 2);
    xColumn = x.column;
    yColumn = y.column;
    bool ok;
    // Consecutive lines naming the same file read it once; the later ones only plot other columns
    // of it.
    if (fileName != previous) {
      currentFile = fileName;
      readingList_ = true;
      ok = ZobrazSoubor(false, y.offset, y.scale, x.offset, x.scale);
      readingList_ = false;
    } else {
      ok = PlotColumns(y.offset, y.scale, x.offset, x.scale);
    }
    if (ok) {
      ++entries;
      int color = 0;
      // `save` is the text to return to when the next word is not the expected one, as axis and
      // colour are both optional. In "YR C:5 N:100" the axis word and the colour are taken in
      // turn, and "N:100" is left as the block length.
      std::string save = rest;
      std::string word = NextWord(rest);
      if (word == "YL" || word == "YR") {
        // The call only flips the axis, so it is made just when the tag differs; the tag carries
        // over to the following lines.
        if (word != axisTag) axisTag = ToggleYAxis();
        save = rest;
        word = NextWord(rest);
      }
      if (!word.empty() && word[0] == 'C') {
        std::string head, number = word;
        CutHead(number, head, ':');
        int c = 0;
        if (StrToIntOk(number, c) && c >= 1 && c <= 20) color = c;
        save = rest;
      }
      rest = CompactSpaces(save);
      // One value per plotted entry, 0 for no colour given, keeps this list in step with
      // `entries`.
      entryColors.push_back(color);
      int blockLength = 0;
      if (!rest.empty()) {
        std::string head;
        CutHead(rest, head, ':');
        std::string number = NextWord(rest);
        if (!StrToIntOk(number, blockLength)) blockLength = 0;
      }
      int n = static_cast<int>(series[0].points.size());
      addMode = true;
      if (blockLength > 0 && blockLength < n) SplitBlocks(blockLength);
    }
    previous = fileName;
    addMode = true;
  }
  text.listMemo.clear();
  if (!listFile.empty()) {
    caption = FormatText("%s - %s", ProgramCaption, listFile);
    defaultDataFile = ChangeFileExt(listFile, ".dat");
  }
  addMode = false;
  // Positions count back from the newest entry: of three, the first gets 2 and the last 0.
  for (int k = 1; k <= static_cast<int>(entryColors.size()); ++k)
    if (entryColors[k - 1] > 0) SetSeriesColorPosition(entries - k, entryColors[k - 1]);
  Changed();
  return entries;
}

// Hidden curves are left out. With an empty name the lines stay in the memo and no file is
// written.
bool Plovisk::WriteListFile(const std::string& fileName) {
  ClearSeriesMark();
  text.listMemo.clear();
  for (const PlotSeries& s : series)
    if (s.visible) text.listMemo.insert(text.listMemo.begin(), s.title);
  if (fileName.empty()) return true;
  OutFile out;
  // Cleared so that an error left by an earlier call is not given as the reason.
  errno = 0;
  if (out.Open(fileName) != 0) {
    AddMessage(CannotWrite(fileName, errno));
    return false;
  }
  for (const std::string& l : text.listMemo) out.WriteLine(l);
  // The lines reach the target only here, so success must not be reported before this returns
  // true.
  if (!out.Commit()) {
    AddMessage(CannotWrite(fileName, errno));
    return false;
  }
  return true;
}

bool Plovisk::IsExportTargetSafe(const std::string& fileName) const {
  if (fileName.empty()) {
    AddMessage("No file name for the column export");
    return false;
  }
  for (const std::string& p : text.paths)
    if (!p.empty() && SameFile(p, fileName)) {
      AddMessage(FormatText("Not saved: %s is a plotted file", fileName));
      return false;
    }
  for (const std::string& p : listFiles_)
    if (SameFile(p, fileName)) {
      AddMessage(FormatText("Not saved: %s is the list file", fileName));
      return false;
    }
  return true;
}

bool Plovisk::SaveColumns(const std::string& fileName, ExportLayout layout) {
  ClearSeriesMark();
  // A target that is one of the plotted files or a list file read would be
  // destroyed by the table; such a target is refused.
  if (!IsExportTargetSafe(fileName)) return false;
  OutFile out;
  errno = 0;
  if (out.Open(fileName) != 0) {
    AddMessage(CannotWrite(fileName, errno));
    return false;
  }
  std::vector<const PlotSeries*> shown;
  for (const PlotSeries& s : series)
    if (s.visible) shown.push_back(&s);
  // "X YYY" writes only the first curve's x. Rows pair points by index, not by x, so the other
  // curves fit that column only if they share its x values.
  auto withX = [&](size_t k) { return k == 0 || layout == LayoutXYXY; };
  std::string line;
  for (size_t k = 0; k < shown.size(); ++k) {
    std::string title = shown[k]->title;
    // Underscores keep a heading one word for programs that also split at spaces.
    std::replace(title.begin(), title.end(), ' ', '_');
    if (withX(k)) line += "X\t";
    line += title + "\t";
  }
  out.WriteLine(line);
  for (size_t p = 0;; ++p) {
    line.clear();
    bool any = false;
    for (size_t k = 0; k < shown.size(); ++k) {
      const auto& pts = shown[k]->points;
      // One field per column, so a missing or null point keeps the columns
      // of the later curves in place.
      if (p >= pts.size()) {
        line += withX(k) ? " \t \t" : " \t";
        continue;
      }
      // A null point counts as present, so a row of nulls alone does not end the table.
      any = true;
      const PlotPoint& q = pts[p];
      if (q.null) {
        line += withX(k) ? "--\t--\t" : "--\t";
        continue;
      }
      if (withX(k)) line += FormatText("%15.12g", q.x) + "\t";
      line += FormatText("%12.8g", q.y) + "\t";
    }
    out.WriteLine(line);
    // The test follows the write, so the table closes with one blank row: curves of 3 and 5 points
    // give 5 rows and that one.
    if (!any) break;
  }
  if (!out.Commit()) {
    AddMessage(CannotWrite(fileName, errno));
    return false;
  }
  panels[8] = FormatText("Saved %s to %s", layout == LayoutXYXY ? "XY XY ..." : "X YYY...", fileName);
  return true;
}

}  // namespace plovisk
