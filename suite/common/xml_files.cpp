// XRDML and Bruker raw-data XML files, read with a small line-oriented tag
// scanner (no XML library): each reader picks the elements it knows out of
// the text of each line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"

namespace morvelan {

namespace {

// The path is kept up to date piece by piece: rebuilding it from the whole
// stack on every line made a long file without closing tags (a text file
// opened as XML) take time growing with the square of its length.
void SetClosing() {
  TagScanner.Closing = TagScanner.Stack.empty() ? std::string() : "</" + TagScanner.Stack.back().substr(1);
}

void PushElement(const std::string& e, const std::string& attributes) {
  TagScanner.Path.resize(TagScanner.StackPathLength);
  TagScanner.Stack.push_back(e);
  TagScanner.Attributes.push_back(attributes);
  TagScanner.Path += e + "|";
  TagScanner.StackPathLength = TagScanner.Path.size();
  SetClosing();
}

void PopElement() {
  TagScanner.StackPathLength -= std::min(TagScanner.StackPathLength, TagScanner.Stack.back().size() + 1);
  TagScanner.Path.resize(TagScanner.StackPathLength);
  TagScanner.Stack.pop_back();
  TagScanner.Attributes.pop_back();
  SetClosing();
}

// A scanner line of a hostile file may not grow the stack without end.
constexpr size_t kMaxDepth = 10000;

}  // namespace

int ReadTagLine(TextFile& f) {
  TagScanner.LineCount++;
  std::string line = CompactSpaces(f.ReadLine());
  TagScanner.Raw = line;
  if (line.find("<?") != std::string::npos) return 0;
  if (!TagScanner.Stack.empty() && StartsWith(line, TagScanner.Closing)) {
    PopElement();
    TagScanner.Value.clear();
    return 3;
  }
  size_t gt = line.find('>'), blank = line.find(' ');
  size_t cut = (blank != std::string::npos && (gt == std::string::npos || blank < gt)) ? blank : gt;
  std::string head = cut == std::string::npos ? line : line.substr(0, cut);
  std::string rest = cut == std::string::npos ? std::string() : line.substr(cut + 1);
  std::string name = head.empty() || head[0] != '<' ? head : head.substr(1);
  std::string closing = "</" + name;
  size_t p = rest.find(closing);
  size_t len = closing.size();
  if (p == std::string::npos) {
    p = rest.find("/>");
    len = 2;
  }
  auto dropLastGt = [](std::string& s) {
    if (!s.empty() && s.back() == '>') s.pop_back();
  };
  if (p != std::string::npos) {
    rest.erase(p, len);
    dropLastGt(rest);
    TagScanner.Value = rest;
    TagScanner.Path.resize(TagScanner.StackPathLength);
    TagScanner.Path += "<" + name;
    return 11;
  }
  dropLastGt(rest);
  if (TagScanner.Stack.size() < kMaxDepth) PushElement("<" + name, rest);
  else TagScanner.Path.resize(TagScanner.StackPathLength);
  TagScanner.Value = rest;
  return 1;
}

std::string LeafValue(int kind) {
  if (kind != 11) return std::string();
  std::string v = CompactSpaces(TagScanner.Value);
  size_t eq = v.find('=');
  if (eq != std::string::npos) v = v.substr(eq + 1);
  size_t gt = v.find('>');
  if (gt != std::string::npos) v = v.substr(gt + 1);
  return UnquoteDouble(v);
}

namespace {

struct Tag {
  std::string text;   // between '<' and '>'
  std::string value;  // after '>' up to the next '<'
};

std::vector<Tag> TagsOf(const std::string& line) {
  std::vector<Tag> tags;
  size_t p = 0;
  while ((p = line.find('<', p)) != std::string::npos) {
    size_t e = line.find('>', p + 1);
    if (e == std::string::npos) break;
    Tag t;
    t.text = line.substr(p + 1, e - p - 1);
    size_t n = line.find('<', e + 1);
    t.value = line.substr(e + 1, n == std::string::npos ? std::string::npos : n - e - 1);
    tags.push_back(t);
    p = e + 1;
  }
  return tags;
}

// The element's Value attribute, unquoted; an element without one gives
// the text behind its second '=' (the value after its unit).
std::string AttributeValue(const std::string& tagText) {
  for (size_t at = tagText.find("Value="); at != std::string::npos; at = tagText.find("Value=", at + 1))
    if (at > 0 && (tagText[at - 1] == ' ' || tagText[at - 1] == '\t')) {
      const std::string rest = tagText.substr(at + 6);
      const char q = rest.empty() ? '\0' : rest[0];
      if (q != '"' && q != '\'') break;
      const size_t end = rest.find(q, 1);
      if (end == std::string::npos) break;
      return rest.substr(1, end - 1);
    }
  size_t a = tagText.find('=');
  if (a == std::string::npos) return std::string();
  size_t b = tagText.find('=', a + 1);
  if (b == std::string::npos) return std::string();
  return UnquoteDouble(CompactSpaces(tagText.substr(b + 1)));
}

bool Number(const std::string& text, double& v) { return StrToRealOk(text, v); }

struct PointAdder {
  const std::string& path;
  bool warned = false;
  bool Add(double x, double y) {
    int& n = WorkXrd.H.N;
    if (n >= MaxXrdPoints) {
      if (!warned)
        AddMessage(FormatText("%s:%sWarning: Too many data, maximum is %d", path, LineBreak, MaxXrdPoints));
      warned = true;
      return false;
    }
    ++n;
    WorkXrd.X[n] = x;
    WorkXrd.Y[n] = y;
    return true;
  }
};

// Whether the file is well-formed XML as far as a diffractogram reader must
// know: every element closed in order, one root element, markup complete and
// no text outside the root. A cut or damaged file fails here, before any of
// it is read as data. `why` tells the line and the fault.
bool XmlWellFormed(TextFile& f, std::string& why) {
  std::vector<std::string> open;
  // the line each open element began on: an element given twice, or two
  // lines swapped, shows only where the elements close, and the refusal
  // names where the one left open began
  std::vector<int64_t> openLines;
  auto innermost = [&] { return FormatText("<%s> of line %d", CutUtf8(open.back(), 40), openLines.back()); };
  bool rootSeen = false;
  auto line = [&] { return static_cast<int64_t>(f.LinesRead() + 1); };
  auto fail = [&](const std::string& what) {
    why = FormatText("line %d: %s", line(), what);
    return false;
  };
  // Skips to the end of `end` (after the markup's opening was read).
  auto skipPast = [&](const std::string& end) {
    size_t matched = 0;
    for (int c = f.Get(); c >= 0; c = f.Get()) {
      matched = c == end[matched] ? matched + 1 : (c == end[0] ? 1 : 0);
      if (matched == end.size()) return true;
    }
    return false;
  };
  auto isNameEnd = [](int c) { return c < 0 || c == ' ' || c == '\t' || c == '\n' || c == '/' || c == '>'; };
  for (int c = f.Get(); c >= 0; c = f.Get()) {
    // XML holds no control characters but tab and the line ends; read as
    // blanks they would split or shorten a number.
    if (c < 32 && c != '\t' && c != '\n' && c != '\r')
      return fail("a control byte (code " + std::to_string(c) + ")");
    if (c != '<') {
      if (open.empty() && c != ' ' && c != '\t' && c != '\n') return fail("text outside the root element");
      continue;
    }
    int k = f.Peek();
    if (k == '?') {
      if (!skipPast("?>")) return fail("the file ends inside a processing instruction");
    } else if (k == '!') {
      f.Get();
      std::string head;
      while (head.size() < 7 && f.Peek() >= 0 && f.Peek() != '>') head.push_back(static_cast<char>(f.Get()));
      bool done = StartsWith(head, "--")        ? skipPast("-->")
                  : StartsWith(head, "[CDATA[") ? (!open.empty() && skipPast("]]>"))
                                                : skipPast(">");  // a declaration, e.g. DOCTYPE
      if (!done) return fail("the file ends inside a comment or declaration");
    } else if (k == '/') {
      f.Get();
      std::string name;
      while (!isNameEnd(f.Peek())) name.push_back(static_cast<char>(f.Get()));
      while (f.Peek() == ' ' || f.Peek() == '\t' || f.Peek() == '\n') f.Get();
      if (f.Get() != '>') return fail("a closing tag is cut");
      if (open.empty()) return fail("</" + CutUtf8(name, 40) + "> closes no open element");
      if (open.back() != name)
        return fail("</" + CutUtf8(name, 40) + "> closes no open element (" + innermost() + " is open)");
      open.pop_back();
      openLines.pop_back();
    } else {
      if (open.empty() && rootSeen) return fail("a second root element");
      const int64_t opened = line();
      std::string name;
      while (!isNameEnd(f.Peek())) name.push_back(static_cast<char>(f.Get()));
      if (name.empty()) return fail("a tag without a name");
      int quote = 0, last = 0, t = 0;
      for (t = f.Get(); t >= 0; t = f.Get()) {
        if (quote) {
          if (t == quote) quote = 0;
        } else if (t == '"' || t == '\'') {
          quote = t;
        } else if (t == '>') {
          break;
        } else if (t == '<') {
          return fail("a tag is cut");
        }
        if (t != ' ' && t != '\t' && t != '\n') last = t;
      }
      if (t < 0) return fail("the file ends inside a tag");
      rootSeen = true;
      if (last != '/') {
        open.push_back(name);
        openLines.push_back(opened);
      }
    }
  }
  if (!open.empty()) return fail("the file ends inside " + innermost());
  if (!rootSeen) return fail("no element");
  return true;
}

// Opens the file for reading once it is known to be well-formed XML; false
// (with the message) when it cannot be opened or is not.
bool OpenWellFormed(TextFile& f, const std::string& path) {
  if (OpenTextFile(f, path, 1) != 0) return false;
  std::string why;
  if (!XmlWellFormed(f, why)) {
    AddMessage(FormatText("%s: Error: not well-formed XML, %s", path, why));
    return false;
  }
  f.Close();
  return OpenTextFile(f, path, 1) == 0;
}

}  // namespace

static int ReadXrdmlPoints(const std::string& path) {
  BeginXrdRead(path);
  TagScanner.reset();
  TextFile f;
  if (!OpenWellFormed(f, path)) return ReadFailed;
  txdat& h = WorkXrd.H;
  PointAdder adder{path};
  bool inPositions = false, seen2Theta = false, ratioGiven = false;
  int posDrive = 0, scans = 0;
  int declaredPoints = -1;  // one beam attenuation factor is given per point
  double v = 0;
  auto endOfScan = [&](int scanFirst) {
    int count = h.N - scanFirst + 1;
    if (h.Step == 0 && h.N > 1) h.Step = (h.Last2Theta - h.First2Theta) / (h.N - 1);
    for (int k = 1; k <= count; ++k) WorkXrd.X[scanFirst + k - 1] = Round8(h.First2Theta + (k - 1) * h.Step);
    CompleteWavelengths(ratioGiven);
    AddRange(++scans);
  };
  // A known element whose number is damaged refuses the file: left out, it
  // would place the points or give the wavelength wrong.
  std::string damaged;
  bool startSeen = false, endSeen = false;  // of the positions element read
  int64_t positionsFirst = 0, positionsLast = 0;  // its lines
  // the scan's start and end positions lie within a turn: 1e30 would throw
  // the points past any angle
  auto angle = [&](const Tag& t, double a) {
    if (std::fabs(a) <= 360) return true;
    if (damaged.empty())
      damaged = FormatText("line %d: <%s>: %s lies beyond 360 degrees", static_cast<int64_t>(f.LinesRead()),
                           CutUtf8(t.text, 40), CutUtf8(t.value, 40));
    return false;
  };
  auto num = [&](const Tag& t, double& out) {
    if (Number(t.value, out)) return true;
    if (damaged.empty())
      damaged = FormatText("line %d: <%s>: %s is no number", static_cast<int64_t>(f.LinesRead()), CutUtf8(t.text, 40),
                           CutUtf8(t.value, 40));
    return false;
  };
  bool ended = false;
  while (!ended && !f.Eof()) {
    ReadTagLine(f);
    const std::string line = TagScanner.Raw;
    if (!damaged.empty()) break;
    for (const Tag& t : TagsOf(line)) {
      const std::string& tag = t.text;
      if (tag.find("/xrdMeasurement") != std::string::npos) {
        ended = true;  // the first measurement is the one read
        break;
      }
      if (tag.find("/positions") != std::string::npos) {
        if (inPositions) positionsLast = f.LinesRead();
        inPositions = false;
        continue;
      }
      if (!tag.empty() && tag[0] == '/') continue;
      if (tag == "positions axis=\"2Theta\" unit=\"deg\"") {
        inPositions = true;
        posDrive = 0;
        seen2Theta = true;
        startSeen = endSeen = false;
        positionsFirst = positionsLast = f.LinesRead();
      } else if (tag == "positions axis=\"Omega\" unit=\"deg\"") {
        if (!seen2Theta) {
          inPositions = true;
          posDrive = 3;
          startSeen = endSeen = false;
          positionsFirst = positionsLast = f.LinesRead();
        }
      } else if (inPositions && tag == "startPosition" && num(t, v) && angle(t, v)) {
        startSeen = true;
        h.First2Theta = v;
        h.Drive = posDrive;
        if (posDrive == 0) {
          h.TwoTheta = v;
          h.Theta = v / 2;
        }
      } else if (inPositions && tag == "endPosition" && num(t, v) && angle(t, v)) {
        endSeen = true;
        h.Last2Theta = v;
      } else if (tag == "commonCountingTime unit=\"seconds\"" && num(t, v)) {
        h.StepTime = v;
      } else if (tag == "kAlpha1 unit=\"Angstrom\"" && num(t, v)) {
        h.Alpha1 = v;
      } else if (tag == "kAlpha2 unit=\"Angstrom\"" && num(t, v)) {
        h.Alpha2 = v;
      } else if (tag == "ratioKAlpha2KAlpha1" && num(t, v)) {
        h.Ratio = v;
        ratioGiven = true;
      } else if (tag == "tension unit=\"kV\"" && num(t, v)) {
        h.KV = RoundInt(v);
      } else if (tag == "current unit=\"mA\"" && num(t, v)) {
        h.MA = RoundInt(v);
      } else if (tag == "beamAttenuationFactors" && line.find("</beamAttenuationFactors>") != std::string::npos) {
        const int count = static_cast<int>(SplitItems(CompactSpaces(t.value), ' ').size());
        declaredPoints = count > 1 ? count : -1;  // a single factor may stand for all
      } else if (tag == "intensities unit=\"counts\"" || tag == "counts unit=\"counts\"") {
        const std::string closing = tag[0] == 'i' ? "</intensities>" : "</counts>";
        // The points are placed from the scan's start and end positions.
        // (a start or end lost from its positions element, as two lines
        // swapped leave it, is named with the element's lines)
        if (damaged.empty() && !(startSeen && endSeen))
          damaged = FormatText("line %d: the scan gives no start and end position", static_cast<int64_t>(f.LinesRead())) +
                    (positionsFirst > 0 ? FormatText(" (its positions at lines %d to %d)", positionsFirst, positionsLast)
                                        : std::string());
        if (!damaged.empty()) break;
        int scanFirst = h.N + 1;
        // the rest of this line after the tag, then further lines
        size_t start = line.find(tag) + tag.size() + 1;
        std::string text = line.substr(std::min(start, line.size()));
        int count = 0;
        for (;;) {
          size_t c = text.find(closing);
          bool last = c != std::string::npos;
          for (const std::string& w : SplitItems(CompactSpaces(last ? text.substr(0, c) : text), ' ')) {
            double y = 0;
            // A count dropped would move every later count to the angle
            // before its own.
            if (!PlainTextToReal(w, y)) {
              AddMessage(FormatText("%s: Error: line %d: %s is no count", path, static_cast<int64_t>(f.LinesRead()),
                                    CutUtf8(w, 40)));
              return ReadFailed;
            }
            adder.Add(0, y);
            ++count;
          }
          if (last) break;
          if (f.Eof()) {
            AddMessage(path + ": Error: the file ends inside the counts");
            return ReadFailed;
          }
          text = f.ReadLine();
        }
        if (declaredPoints > 0 && count != declaredPoints) {
          AddMessage(FormatText("%s: Error: scan %d holds %d counts for %d points", path, scans + 1, count,
                                declaredPoints));
          return ReadFailed;
        }
        declaredPoints = -1;
        endOfScan(scanFirst);
        break;  // the data line is done
      }
    }
  }
  if (!damaged.empty()) {
    AddMessage(path + ": Error: " + damaged);
    return ReadFailed;
  }
  if (h.N == 0) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  return ReadOk;
}

// The comment of a measurement container, the Value of the Data element
// under the field connection named "Comment", into WorkXrd.H.Site: 0 read,
// 1 the container holds none (it need not), 2 refused with a message that
// names the file and the line (a cut, binary or damaged container, or the
// comment's element without its Value, whose text would be another's).
int ReadBrmlComment(const std::string& path) {
  TagScanner.reset();
  TextFile f;
  if (!OpenWellFormed(f, path)) return 2;
  const std::string want =
      "<MeasurementContainer|<Description|<KeyValueData|<XmlFieldConnections|<FieldRestrictionConnection|<Data";
  while (!f.Eof()) {
    int kind = ReadTagLine(f);
    if (kind == 11 && TagScanner.Path == want && !TagScanner.Attributes.empty() &&
        TagScanner.Attributes.back() == "FieldName=\"Comment\"") {
      const std::string attributes = " " + CompactSpaces(TagScanner.Value);
      if (attributes.find(" Value=\"") == std::string::npos && attributes.find(" Value='") == std::string::npos) {
        AddMessage(FormatText("%s: Error: line %d: %s: the comment's element gives no Value", path,
                              static_cast<int64_t>(f.LinesRead()), CutUtf8(TagScanner.Raw, 80)));
        return 2;
      }
      WorkXrd.H.Site = AttributeValue(attributes);
      return 0;
    }
  }
  return 1;
}

static int ReadBrmlPoints(const std::string& path, int diagnostics) {
  BeginXrdRead(path);
  TagScanner.reset();
  std::string dir = ParentFolder(path);
  std::string container = dir.empty() ? "MeasurementContainer.xml" : JoinPath(dir, "MeasurementContainer.xml");
  std::string comment;
  // A damaged container loses only its comment: the data are read, and the
  // read warns with the container's message.
  bool containerRefused = false;
  int negativeCounts = 0;  // data passed over for a negative count
  int64_t firstNegative = 0;
  if (FileExists(container)) {
    const int c = ReadBrmlComment(container);
    if (c == 0) comment = WorkXrd.H.Site;
    containerRefused = c == 2;
  }
  TagScanner.reset();
  TextFile f;
  // An empty, binary or cut file is refused before any of it is read as
  // data: read line by line, a cut file gave the points so far as a whole
  // scan.
  if (!OpenWellFormed(f, path)) return ReadFailed;
  txdat& h = WorkXrd.H;
  h.Name = FileNameOnly(path);
  h.Site = FormatText("%s; BRML", comment);
  PointAdder adder{path};
  enum { AxisNone, AxisTheta, AxisTwoTheta } scanAxis = AxisNone;
  int fixedAxis = 0;  // 1 theta, 2 two-theta, 3 phi
  bool inRun = false, ratioGiven = false;
  int runFirst = 0, subScans = 0;
  // A data route holds one run of <Datum> lines: a line that is no datum
  // between two runs is a damaged one, and it would split the scan in two.
  int routeRuns = 0;
  size_t runFields = 0;  // the fields of the run's first datum
  int64_t runEndLine = 0;
  std::string runEndText;
  double v = 0;
  const std::string scanInfo = "<RawData|<DataRoutes|<DataRoute|<ScanInformation|";
  const std::string drives = "<RawData|<FixedInformation|<Drives|<InfoData|";
  const std::string subScanInfo = "<RawData|<DataRoutes|<DataRoute|<SubScans|<SubScanInfo";
  const std::string slit =
      "<RawData|<FixedInformation|<Instrument|<SecondaryTracks|<TrackInfoData|<MountedOptics|<InfoData|<SlitID";
  // The 2-theta axis's start, stop and increment declare a run's points.
  double axisStart = 0, axisStop = 0, axisIncrement = 0;
  int axisGiven = 0;   // bits: 1 start, 2 stop, 4 increment
  int runDatums = 0;   // the run's data lines, negative intensities included
  std::string damaged;  // a known element whose number is damaged, or a run of another length
  int64_t damagedLine = 0;
  // At the end of a data route: its points against its axis.
  // A stop on the step grid declares its count; a stop off it (a rounded
  // increment, or a scan that ends within a step) declares the points of
  // the whole steps before it, or one more.
  auto checkRoute = [&](int64_t line) {
    const double steps = axisIncrement > 0 ? (axisStop - axisStart) / axisIncrement : -1;
    if (axisGiven != 7 || routeRuns == 0 || !(steps >= 0 && steps < MaxXrdPoints) || !damaged.empty()) return;
    const bool onGrid = std::fabs(steps - std::round(steps)) < 1e-3;
    const int64_t fewest = onGrid ? std::llround(steps) + 1 : static_cast<int64_t>(std::floor(steps)) + 1;
    const int64_t most = onGrid ? fewest : fewest + 1;
    if (runDatums < fewest || runDatums > most) {
      damaged = FormatText("the scan from %s to %s in steps of %s holds %s points, the data %d",
                           GeneralText(axisStart), GeneralText(axisStop), GeneralText(axisIncrement),
                           onGrid ? std::to_string(fewest) : FormatText("%d or %d", fewest, most), runDatums);
      damagedLine = line;
    }
  };
  // The run's own angles and their lines: each datum's angle is checked
  // against the scan's order and its place on the step grid.
  std::vector<double> runAngles;
  std::vector<int64_t> runLines;
  std::vector<int> runIndex;  // of each point kept, its datum's place in the run
  auto endRun = [&] {
    inRun = false;
    int count = h.N - runFirst + 1;
    if (count <= 0) return;
    h.First2Theta = WorkXrd.X[runFirst];
    h.Last2Theta = WorkXrd.X[h.N];
    if (h.Step == 0 && count >= 2) h.Step = (h.Last2Theta - h.First2Theta) / (count - 1);
    // The grid runs through the run's own first and last angles: an
    // increment written rounded (0.03869 for 0.0386967) would drift off
    // the measured angles over a long scan.
    if (runAngles.size() >= 2 && runAngles.back() != runAngles.front())
      h.Step = (runAngles.back() - runAngles.front()) / static_cast<double>(runAngles.size() - 1);
    h.Step = Round8(h.Step);
    ScanStart();
    if (h.Step != 0) {
      // each point at its datum's place on the grid (a datum of negative
      // intensity, left out, keeps its place)
      const double first = runAngles.empty() ? h.First2Theta : runAngles.front();
      for (int k = 1; k <= count; ++k) {
        const size_t at = static_cast<size_t>(k - 1);
        const double place = at < runIndex.size() ? static_cast<double>(runIndex[at]) : static_cast<double>(k - 1);
        const double grid = Round8(first + place * h.Step);
        // a datum half a step or more from its grid angle is out of place
        // (a datum lost, or one of another scan): the grid would move it
        if (std::fabs(WorkXrd.X[runFirst + k - 1] - grid) >= 0.5 * std::fabs(h.Step) && damaged.empty()) {
          damaged = FormatText("<Datum> at %s, its place on the scan's grid is %s",
                               GeneralText(WorkXrd.X[runFirst + k - 1]), GeneralText(grid));
          damagedLine = at < runLines.size() ? runLines[at] : 0;
        }
        WorkXrd.X[runFirst + k - 1] = grid;
      }
      h.First2Theta = WorkXrd.X[runFirst];
      h.Last2Theta = WorkXrd.X[h.N];
    }
    CompleteWavelengths(ratioGiven);
    if (h.StepTime > 0) h.DetectorChannel = RoundInt(h.StepTimePsd / h.StepTime);
    AddRange(++subScans);
  };
  bool rawDataEnded = false;
  while (!rawDataEnded && !f.Eof()) {
    const int64_t lineNo = f.LinesRead() + 1;
    int kind = ReadTagLine(f);
    const std::string line = TagScanner.Raw;
    const std::string& attr = TagScanner.Attributes.empty() ? std::string() : TagScanner.Attributes.back();
    std::vector<Tag> tags = TagsOf(line);
    bool datum = !tags.empty() && tags[0].text == "Datum";
    if (inRun && !datum) {
      endRun();
      runEndLine = lineNo;
      runEndText = line;
    }
    if (kind == 1 && TagScanner.Path == "<RawData|<DataRoutes|<DataRoute|") {
      routeRuns = 0;
      axisGiven = 0;
    }
    if (kind == 3 && TagScanner.Path == "<RawData|<DataRoutes|") checkRoute(lineNo);
    if (kind == 1 && TagScanner.Path == scanInfo) {
      if (attr.find("ScanName=\"LockedCoupled\"") != std::string::npos) h.Drive = 0;
      else if (attr.find("ScanName=\"UnlockedCoupled\"") != std::string::npos) h.Drive = 1;
      else if (attr.find("ScanName=\"Rocking curve\"") != std::string::npos) h.Drive = 4;
      else if (attr.find("ScanName=\"Phi\"") != std::string::npos) h.Drive = 5;
      else if (attr.find("ScanName=\"Detector scan\"") != std::string::npos) h.Drive = 6;
      else if (attr.find("ScanName=\"Tube scan\"") != std::string::npos) h.Drive = 7;
    }
    if (kind == 1 && TagScanner.Path == drives) {
      if (attr.find("AxisId=\"Theta\"") != std::string::npos) fixedAxis = 1;
      else if (attr.find("AxisId=\"TwoTheta\"") != std::string::npos) fixedAxis = 2;
      else if (attr.find("AxisId=\"Phi\"") != std::string::npos) fixedAxis = 3;
    }
    if (kind == 11 && TagScanner.Path == drives + "<Position") {
      std::string rest = CompactSpaces(TagScanner.Value), first;
      CutHead(rest, first, ' ');
      std::string save = TagScanner.Value;
      TagScanner.Value = rest;
      if (Number(LeafValue(11), v)) {
        if (fixedAxis == 1) h.Theta = v;
        else if (fixedAxis == 2) h.TwoTheta = v;
        else if (fixedAxis == 3) h.Phi = v;
      }
      TagScanner.Value = save;
    }
    if (kind == 11 && TagScanner.Path == subScanInfo) {
      std::string a = TagScanner.Value;
      DeleteChars(a, "\"");
      size_t p = 0;
      bool ok = true;
      for (int k = 0; k < 4 && ok; ++k) {
        p = a.find('=', p);
        ok = p != std::string::npos;
        if (ok) ++p;
      }
      if (ok) {
        size_t e = a.find(' ', p);
        double t = 0;
        if (Number(a.substr(p, e == std::string::npos ? std::string::npos : e - p), t) && h.StepTimePsd != 0 &&
            h.StepTimePsd != t) {
          h.StepTime = t / h.StepTimePsd * h.StepTime;
          h.StepTimePsd = t;
        }
      }
    }
    if (kind == 11 && TagScanner.Path == slit && CompactSpaces(TagScanner.Value) == "Ni Filter (low beta)")
      h.BetaFilter = 1;
    for (const Tag& t : tags) {
      const std::string& tag = t.text;
      auto has = [&](const char* s) { return tag.find(s) != std::string::npos; };
      // a value given as an attribute, else as the element's text
      auto value = [&](double& out) {
        std::string a = AttributeValue(tag);
        if (Number(a.empty() ? t.value : a, out)) return true;
        if (damaged.empty()) {
          damaged = "<" + CutUtf8(tag, 40) + ">: " + CutUtf8(a.empty() ? t.value : a, 40) + " is no number";
          damagedLine = lineNo;
        }
        return false;
      };
      // the same for an element's text
      auto text = [&](double& out) {
        if (Number(t.value, out)) return true;
        if (damaged.empty()) {
          damaged = "<" + CutUtf8(tag, 40) + ">: " + CutUtf8(t.value, 40) + " is no number";
          damagedLine = lineNo;
        }
        return false;
      };
      // the scan axis's start, stop and increment lie within a turn: 1e30
      // would throw the grid past any angle
      auto angle = [&](double a) {
        if (std::fabs(a) <= 360) return true;
        if (damaged.empty()) {
          damaged = "<" + CutUtf8(tag, 40) + ">: " + CutUtf8(t.value, 40) + " lies beyond 360 degrees";
          damagedLine = lineNo;
        }
        return false;
      };
      if (tag == "/RawData") {
        if (inRun) endRun();
        rawDataEnded = true;
        break;
      }
      if (has("ScanAxisInfo AxisId=\"Phi\"") || has("ScanAxisInfo AxisId=\"Theta\"")) scanAxis = AxisTheta;
      else if (has("ScanAxisInfo AxisId=\"TwoTheta\"")) scanAxis = AxisTwoTheta;
      else if (tag == "Start" && text(v) && angle(v)) {
        if (scanAxis == AxisTheta) h.Theta = v;
        else if (scanAxis == AxisTwoTheta) {
          h.First2Theta = v;
          if (h.Drive == 0) h.TwoTheta = v;
          axisStart = v;
          axisGiven |= 1;
        }
      } else if (tag == "Stop" && text(v) && angle(v)) {
        if (scanAxis == AxisTheta) h.TwoTheta = v + h.Theta;
        else if (scanAxis == AxisTwoTheta) {
          h.Last2Theta = v;
          axisStop = v;
          axisGiven |= 2;
        }
      } else if (tag == "Increment" && text(v) && angle(v)) {
        if (scanAxis == AxisTwoTheta) {
          h.Step = v;
          axisIncrement = v;
          axisGiven |= 4;
        }
      } else if (has("InfoItem Name=\"SampleName\"")) {
        h.Sample = AttributeValue(tag);
      } else if (tag == "TimePerStep" && text(v)) {
        h.StepTime = v;
      } else if (tag == "TimePerStepEffective" && text(v)) {
        h.StepTimePsd = v;
      } else if (tag == "TimeStampFinished") {
        std::string d = t.value, time;
        CutTail(d, time, 'T');
        h.Date = d;
        h.Time = Copy(time, 1, 8);
      } else if (tag == "TubeMaterial") {
        h.Anode = Copy(t.value, 1, 2);
      } else if (has("WaveLengthAlpha1") && value(v)) {
        h.Alpha1 = v;
      } else if (has("WaveLengthAlpha2") && value(v)) {
        h.Alpha2 = v;
      } else if (has("WaveLengthRatio") && value(v)) {
        h.Ratio = v;
        ratioGiven = true;
      } else if (has("Voltage Unit=") && value(v)) {
        h.KV = RoundInt(v);
      } else if (has("Current Unit=") && value(v)) {
        h.MA = RoundInt(v);
      } else if (has("SlitWidth") && value(v)) {
        h.DivSlit = static_cast<float>(v);
      } else if (has("FixedSampleIllumination Unit=") && value(v)) {
        h.SampleArea = static_cast<float>(v);
      } else if (has("Target Unit=\"K\"") && value(v)) {
        h.Temperature = static_cast<float>(v);
      } else if (has("Rate Unit=\"K/hour\"") && value(v)) {
        h.TempRate = static_cast<float>(std::fabs(v) / 60);
      } else if (tag == "Datum") {
        if (!inRun) {
          if (routeRuns++ > 0) {
            AddMessage(XyLineError(path, runEndLine, runEndText, "no <Datum> inside the scan's data"));
            return ReadFailed;
          }
          inRun = true;
          runFirst = h.N + 1;
          runFields = 0;
          runDatums = 0;
          runAngles.clear();
          runLines.clear();
          runIndex.clear();
        }
        std::string fields = CompactSpaces(t.value), w;
        std::vector<std::string> parts;
        while (!fields.empty() && parts.size() < 6) {
          CutHead(fields, w, ',');
          parts.push_back(w);
        }
        size_t yi = (h.Drive == 0 || h.Drive == 1) ? 4 : 3;
        double x = 0, y = 0;
        // A datum without its angle or intensity refuses the file: dropped,
        // it would leave a gap no one sees.
        // One field more is as damaged as one fewer: "20,02" for 20.02
        // moves the intensity to another field. A coupled scan's datum
        // holds five fields; other scans hold at least four, as many in
        // every datum of the scan.
        std::string why;
        const size_t expected = yi == 4 ? 5 : (runFields != 0 ? runFields : std::max<size_t>(4, parts.size()));
        if (parts.size() != expected)
          why = FormatText("%d value(s), %d expected", static_cast<int64_t>(parts.size()), static_cast<int64_t>(expected));
        else if (!PlainTextToReal(parts[2], x)) why = parts[2] + " is no number";
        else if (!PlainTextToReal(parts[yi], y)) why = parts[yi] + " is no number";
        else why = XOrderFault(runAngles.data(), static_cast<int>(runAngles.size()), x);
        if (!why.empty()) {
          AddMessage(XyLineError(path, lineNo, CompactSpaces(t.value), why));
          return ReadFailed;
        }
        runFields = parts.size();
        ++runDatums;
        runAngles.push_back(x);
        // A datum with a negative count is no point; it is passed over with
        // a word, a gap no one sees being lost data.
        if (y >= 0) {
          adder.Add(x, y);
          runLines.push_back(lineNo);
          runIndex.push_back(static_cast<int>(runAngles.size()) - 1);
        } else if (negativeCounts++ == 0) {
          firstNegative = lineNo;
        }
      }
    }
    if (!damaged.empty()) {
      AddMessage(FormatText("%s: Error: line %d: %s", path, damagedLine, damaged));
      return ReadFailed;
    }
  }
  if (inRun) endRun();
  if (!damaged.empty()) {
    AddMessage(FormatText("%s: Error: line %d: %s", path, damagedLine, damaged));
    return ReadFailed;
  }
  if (h.N == 0) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  if (diagnostics == 1) {
    std::printf("%s\n", (h.Drive >= 0 && h.Drive < 12) ? DriveNames[h.Drive] : "");
    std::printf("%s\n", FormatText("fix1th=%3.2f", h.Theta).c_str());
    std::printf("%s\n", FormatText("fix2th=%3.2f", h.TwoTheta).c_str());
    std::printf("%s\n", FormatText("fixphi=%3.2f", h.Phi).c_str());
  }
  if (negativeCounts > 0) {
    AddMessage(FormatText("%s: Warning: %d datum(s) with a negative count passed over, the first at line %d", path,
                          negativeCounts, firstNegative));
    return ReadWithWarnings;
  }
  return containerRefused ? ReadWithWarnings : ReadOk;
}

int ReadXrdml(const std::string& path) { return EndXrdRead(path, ReadXrdmlPoints(path)); }
int ReadBrml(const std::string& path, int diagnostics) {
  return EndXrdRead(path, ReadBrmlPoints(path, diagnostics));
}

}  // namespace morvelan
