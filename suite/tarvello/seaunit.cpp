// The search-match results window's logic and the list files it reads.
#include "suite/tarvello/seaunit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/cardhandover.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/refops.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/startup.h"
#include "suite/tarvello/tarvellopdf.h"

namespace morvelan::tarvello {

namespace {

// Keeps the list of reference cards behind the search-match window and carries out its commands.
// The functions share SeaWindow: the readers of search, list and saved-match files fill its grid,
// where row 0 holds the headings and rows 1 to Count the cards. ShowSeaCard opens one card at a
// time; the match run walks down the rows with it, scores the cards against the focused
// diffractogram and sorts them. The last part reads .sev lists: their entries become arguments for
// the opener, and their grouping commands wait in SevGroups until those files have been opened.
const char* const SeaHeaders[SeaColumns] = {"#", "Pattern", "Quality", "Lattice", "M1", "M2", "Formula"};
// The heading line as ReadLssFile compares it, with tabs turned into bars. It must agree with
// SeaHeaders, from which SaveMatchFile writes that line, or saved matches could not be opened
// again.
const std::string LssHeader = "#|Pattern|Quality|Lattice|M1|M2|Formula|";

SeaWindowType& W() { return SeaWindow; }
TGridCells& G() { return SeaWindow.Grid; }

std::string NameWithExt(const std::string& path) { return std::filesystem::path(NativePath(path)).filename().string(); }

}  // namespace

// Count is raised first, so it is also the index of the new row; the grid needs one row more than
// Count because of the headings. The other cells start empty until DoplnSeaDlg fills them from the
// catalogue.
void AddSeaCardRow(const std::string& card) {
  SeaWindowType& w = W();
  ++w.Count;
  G().Resize(SeaColumns, w.Count + 1);
  for (int c = 0; c < SeaColumns; ++c) G()(c, w.Count).clear();
  G()(1, w.Count) = card;
}

namespace {

// The spare empty row goes; an empty grid keeps one empty data row.
void FinishRows() { G().Resize(SeaColumns, std::max(2, W().Count + 1)); }

// The mark " !X" tells that the list has reached MaxFoundCards, so further cards may have been
// left out. A list of 12 below that limit shows as "name (12)".
std::string CountCaption(const std::string& name) {
  return FormatText("%s (%d%s)", name, W().Count, W().Count == MaxFoundCards ? " !X" : "");
}

// The focused diffractogram's step: stored, else from its range, else 0.02.
double FocusedStep() {
  // The result is a divisor in ShowSeaCard, so a stored step of 0 is replaced here. A range of 10
  // to 90 with 4001 points gives 80 / 4000 = 0.02.
  const TSlotModel& m = Tarvello.Slots;
  if (!XrdSlotUsed(m.FocusXrd)) return 0.02;
  const txdat& h = m.XrdSlots[m.FocusXrd];
  if (h.Step != 0) return h.Step;
  const TSeries& s = m.Series[m.FocusXrd];
  if (s.Count() > 1 && s.MaxX() > s.MinX()) return (s.MaxX() - s.MinX()) / (s.Count() - 1);
  return 0.02;
}

// Deletes the reference that the list itself opened. The record is cleared in any case, and the
// slot is tested first because the reference may have been closed by other means.
void CloseShownCard() {
  TSlotModel& m = Tarvello.Slots;
  const int r = m.Kept.SearchShownCard;
  m.Kept.SearchShownCard = -1;
  if (PntSlotUsed(r)) TTarvelloForm::DeleteSeriesPnt(r);
}

}  // namespace

void SeaWindowType::reset() { *this = SeaWindowType(); }

// Starts a list from nothing: headings, one empty data row, the cursor on it and Count 0. The
// readers below append to this state.
void ResetSeaGrid() {
  TGridCells& g = G();
  g = TGridCells();
  g.FixedRows = 1;
  g.Resize(SeaColumns, 2);
  for (int c = 0; c < SeaColumns; ++c) g(c, 0) = SeaHeaders[c];
  g.Row = 1;
  W().Count = 0;
}

// Guards against the heading row and the empty row of an empty list: a row outside 1 to Count
// gives an empty text.
std::string SeaCardOf(int row) { return row >= 1 && row <= W().Count ? G().At(1, row) : std::string(); }

void ReportSeaListError(const std::string& path, const std::string& text) { AddMessage(path + text); }

// Returns 0 when read, 1 when cut to MaxFoundCards and 2 when the file is missing or of another
// kind. The old list is cleared before the file is opened, so a failure leaves an empty one. The
// layout is the tag in bytes 0 to 3, the count in bytes 4 to 7, then four bytes per card.
int ReadSeaFile(const std::string& path) {
  ResetSeaGrid();
  BinFile f;
  if (f.Open(NativePath(path)) != 0) {
    AddMessage(path + ": not found");
    return 2;
  }
  std::string tag;
  int32_t n = 0;
  // A count below zero is no search-result file; a count above what the
  // file holds stops at its last whole card number.
  if (!f.ReadText(0, 4, tag, true) || tag != "SEAR" || !f.ReadInt32(4, n) || n < 0) {
    ReportSeaListError(path, " is not sea file");
    return 2;
  }
  int result = 0;
  if (n > MaxFoundCards) {
    ReportSeaListError(path, FormatText(": too many items, maximum is %d", MaxFoundCards));
    n = MaxFoundCards;
    result = 1;
  }
  // Cannot be negative, because the tag and the count have just been read from the first 8 bytes.
  // A file of 30 bytes holds 22 / 4 = 5 whole numbers.
  const int64_t held = (f.Size() - 8) / 4;
  if (n > held) {
    AddMessage(FormatText("%s: file ends after %d of %d card numbers", path, static_cast<int>(held), n));
    n = static_cast<int32_t>(held);
  }
  // A number that no seven-digit card has (0, negative, eight digits and
  // more) is damage: its text would name another card ("-1" reads as
  // 000-0001), so it is left out and counted.
  int notCards = 0;
  int32_t firstNotCard = 0;
  for (int i = 0; i < n; ++i) {
    int32_t v = 0;
    if (!f.ReadInt32(8 + 4 * static_cast<int64_t>(i), v)) break;
    if (v < 1 || v > 9999999) {
      if (notCards++ == 0) firstNotCard = v;
      continue;
    }
    AddSeaCardRow(CardDigits(std::to_string(v)));
  }
  if (notCards > 0)
    AddMessage(FormatText("%s: %d numbers are no card numbers, the first is %d", path, notCards, firstNotCard));
  FinishRows();
  return result;
}

// True means only that the list was cut at MaxFoundCards; a file that cannot be opened also gives
// false and leaves the list empty.
bool ReadLstFile(const std::string& path) {
  ResetSeaGrid();
  TextFile f;
  if (OpenTextFile(f, NativePath(path)) != 0) return false;
  bool cut = false;
  while (!f.Eof()) {
    std::string line = CompactSpaces(StripControlChars(f.ReadLine())), word;
    // A blank left in front would make the first word empty, and the line would be passed over.
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
    CutHead(line, word, ' ');
    // Only a first word with a hyphen is taken as a card; headings and other text lines fall
    // through here. The limit is tested after this, so a list of exactly MaxFoundCards cards does
    // not count as cut.
    if (word.find('-') == std::string::npos) continue;
    if (W().Count == MaxFoundCards) {
      ReportSeaListError(path, FormatText(": too many items, maximum is %d", MaxFoundCards));
      cut = true;
      break;
    }
    AddSeaCardRow(word);
  }
  FinishRows();
  return cut;
}

// The headings are searched for and not expected on the first line, because SaveMatchFile may put
// a shift line and a profile line before them. The present list is cleared only once they are
// found, so a file of another kind leaves it as it was.
int ReadLssFile(const std::string& path) {
  TextFile f;
  if (OpenTextFile(f, NativePath(path)) != 0) return 2;
  bool header = false;
  int lineNo = 0;
  for (int k = 0; k < SeaHeaderSearchLines && !f.Eof() && !header; ++k) {
    std::string line = f.ReadLine();
    ++lineNo;
    std::replace(line.begin(), line.end(), '\t', '|');
    header = LowerCase(TrimRightSpaces(line)) == LowerCase(LssHeader);
  }
  if (!header) {
    AddMessage(FormatText("%s: Header %s%s %snot found within %d lines", path, LineBreak, LssHeader, LineBreak,
                          SeaHeaderSearchLines));
    return 2;
  }
  ResetSeaGrid();
  // Every cell of a saved row ends with a tab. A row of fewer than seven
  // cells is damage (most often the last line of a cut file): it is kept
  // while its card cell is whole (ended by its tab), and dropped when the
  // card number itself may be cut, which would show another card.
  int shortRows = 0, firstShort = 0, dropped = 0;
  while (!f.Eof() && W().Count < MaxFoundCards) {
    std::string line = f.ReadLine();
    ++lineNo;
    if (TrimRightSpaces(line).empty()) continue;
    const auto tabs = std::count(line.begin(), line.end(), '\t');
    if (tabs < SeaColumns - 1) {
      if (shortRows++ == 0) firstShort = lineNo;
      // The card is the second cell, so it is whole only when two tabs are present. A row that
      // stops after one tab is dropped; one with two tabs is kept with what it has.
      if (tabs < 2) {
        ++dropped;
        continue;
      }
    }
    ++W().Count;
    G().Resize(SeaColumns, W().Count + 1);
    for (int c = 0; c < SeaColumns; ++c) {
      std::string cell;
      CutHead(line, cell, '\t');
      G()(c, W().Count) = cell;
    }
  }
  if (shortRows == 1)
    AddMessage(FormatText("%s: line %d holds fewer than the %d cells of a row", path, firstShort, SeaColumns) +
               (dropped > 0 ? ", left out: its card number is not whole" : ""));
  if (shortRows > 1)
    AddMessage(FormatText("%s: %d lines hold fewer than the %d cells of a row, the first is line %d", path, shortRows,
                          SeaColumns, firstShort) +
               (dropped > 0 ? FormatText(", %d left out: their card numbers are not whole", dropped) : ""));
  FinishRows();
  W().Caption = CountCaption(NameWithExt(path));
  Call(Tarvello.Ops.PomZpravaM, "Open " + ExpandFileName(NativePath(path)));
  Call(SeaHooks.Refresh);
  return 0;
}

// Writes the shift and profile lines only when their boxes are checked, then headings and rows
// with a tab after each cell, the form that ReadLssFile counts on. Success is reported only after
// Commit, so a failure at the very end also gives the message and false.
bool SaveMatchFile(const std::string& path) {
  OutFile out;
  const std::string name = NativePath(path);
  if (out.Open(name) != 0) {
    AddMessage(path + ": cannot be written");
    return false;
  }
  if (W().ShiftChecked) out.WriteLine("Shiftd: " + W().ShiftText);
  if (W().ProfileChecked) out.WriteLine("Profile: " + W().WidthText);
  std::string head;
  for (const char* h : SeaHeaders) head += std::string(h) + "\t";
  out.WriteLine(head);
  for (int r = 1; r <= W().Count; ++r) {
    std::string line;
    for (int c = 0; c < SeaColumns; ++c) line += G().At(c, r) + "\t";
    out.WriteLine(line);
  }
  if (!out.Commit()) {
    AddMessage(path + ": cannot be written");
    return false;
  }
  Call(Tarvello.Ops.PomZpravaM, "Saved in " + ExpandFileName(name));
  return true;
}

int TSeaDlg::DoplnSeaDlg() {
  SeaWindowType& w = W();
  auto card = std::make_unique<tpatt>();
  // From the last row upwards, because deleting a row moves the ones below it, and those have
  // already been handled.
  for (int r = w.Count; r >= 1; --r) {
    const int32_t v = CardValue(G().At(1, r));
    // A card that cannot be read from the catalogue leaves the list. While the catalogue is not
    // ready this applies to each row, and the list ends empty.
    if (v <= 0 || !PdfCatalogue.File.Ready || !ReadPatt(v, 2, *card, PdfCatalogue.File)) {
      if (w.Count == 1) GridClearRow(G(), r);  // the grid keeps one empty row
      else GridDeleteRow(G(), r);
      --w.Count;
      continue;
    }
    // A quality code above 5 has no mark of its own here and takes that of code 3.
    const int q = card->Quality <= 5 ? card->Quality : 3;
    G()(0, r) = FormatText("%3d", r);
    G()(2, r) = QualityMarks[static_cast<size_t>(q)];
    G()(3, r) = std::string(1, card->Lattice);
    G()(4, r).clear();
    G()(5, r).clear();
    G()(6, r) = card->Formula;
  }
  FinishRows();
  G().Row = 1;
  w.Caption = CountCaption("PDF List");
  Call(SeaHooks.Refresh);
  return w.Count;
}

// Replaces the card shown by the list with the one in the current row, so that browsing does not
// pile up references. ShowGuard makes a nested call return at once, as it would otherwise close
// the card that the outer call is still opening.
void ShowSeaCard(int mode) {
  SeaWindowType& w = W();
  if (w.ShowGuard || w.Count == 0) return;
  w.ShowGuard = true;
  CloseShownCard();
  const int row = std::clamp(G().Row, 1, w.Count);
  const int slot = OpenCard(SeaCardOf(row), mode);
  Tarvello.Slots.Kept.SearchShownCard = slot;
  if (w.ShiftChecked && PntSlotUsed(slot)) {
    double shift = 0;
    // Text that is no number counts as 0.2. A larger value than 1 is lowered to 1, and the field
    // is changed to match.
    if (!StrToRealOk(w.ShiftText, shift)) shift = 0.2;
    if (shift > 1) {
      shift = 1;
      w.ShiftText = "1.00";
    }
    // The shift is an angle but the snap window is counted in points: 0.2 at a step of 0.02 gives
    // 10. It has to be set before SnapPntToXrdMax runs.
    Tarvello.Values.SnapHalfWidth = RoundInt(shift / FocusedStep());
    SnapPntToXrdMax();
  }
  w.ShowGuard = false;
}

void SeaRowClick(int row) {
  if (row < 1 || row > W().Count) return;
  G().Row = row;
  ShowSeaCard(0);
}

void SeaAcceptClick() {
  if (W().Count == 0) return;
  Tarvello.Slots.Kept.SearchShownCard = -1;  // kept: the next show leaves it open
  // Goes on to the next card and from the last one back to the first: with 3 cards, row 3 leads to
  // row 1.
  G().Row = G().Row >= W().Count ? 1 : G().Row + 1;
  ShowSeaCard(0);
}

void SeaHeaderClick(int column) {
  if (column < 0 || column >= SeaColumns || W().Count < 2) return;
  EnableSeaPanels(false);
  GridSort(G(), column, 1, W().Count, true);
  EnableSeaPanels(true);
  Call(SeaHooks.Refresh);
}

void EnableSeaPanels(bool flag) { W().PanelsEnabled = flag; }

// The same button starts and stops the run, so it stays enabled in both states while the other
// panels are locked. ListMatch disables it after a stop request, and the call at the end of the
// run enables it again.
void EnableMatchControls(bool running) {
  SeaWindowType& w = W();
  w.MatchRunning = running;
  w.MatchCaption = running ? "STOP" : "Match";
  w.MatchEnabled = true;
  EnableSeaPanels(!running);
}

void TSeaDlg::FormShow() {
  W().Visible = true;
  Call(Tarvello.Ops.SetLegendMode, 0);
  Call(SeaHooks.Show);
}

// Closing the window also removes the card it was showing; cards kept with SeaAcceptClick stay,
// since they are no longer recorded as shown.
void TSeaDlg::FormClose() {
  CloseShownCard();
  W().Visible = false;
  Call(Tarvello.Ops.SetLegendMode, 1);
}

// Serves both captions of the button. During a run, ProcessMessages lets a second click enter
// here; that call only sets MatchStop and returns, and the outer loop ends before its next card.
void TSeaDlg::ListMatch() {
  SeaWindowType& w = W();
  if (w.MatchRunning) {
    w.MatchStop = true;
    w.MatchEnabled = false;
    return;
  }
  if (w.Count == 0) return;
  w.MatchStop = false;
  EnableMatchControls(true);
  const double start = TimeSec();
  const int xrd = Tarvello.Slots.FocusXrd;
  if (!XrdSlotUsed(xrd) || Tarvello.Slots.XrdSlots[xrd].Step == 0) {
    AddMessage("Diffractogram to be matched must have constant 2theta step");
  } else {
    double width = 0;
    // An unchecked profile passes width 0. When it is checked, text that is no number or lies
    // outside 0.001 to 90 is replaced by the default width from the settings.
    if (w.ProfileChecked && (!StrToRealOk(w.WidthText, width) || width < 0.001 || width > 90))
      width = Tarvello.Settings.DefaultFWHM;
    bool stopped = false;
    for (int r = 1; r <= w.Count; ++r) {
      w.ChartHidden = w.HideChecked;
      ProcessMessages();
      if (w.MatchStop) {
        stopped = true;
        break;
      }
      G().Row = r;
      ShowSeaCard(1);
      const int shown = Tarvello.Slots.Kept.SearchShownCard;
      double m1 = 0, m2 = 0;
      // Both slots are tested again for each row, because messages handled during the run may have
      // closed the diffractogram, and a card may not have opened.
      if (PntSlotUsed(shown) && XrdSlotUsed(xrd)) ScalarMismatch(xrd, shown, width, m1, m2);
      G()(4, r) = FormatText("%4.2f", m1);
      G()(5, r) = FormatText("%4.2f", m2);
      Call(SeaHooks.Refresh);
    }
    // A stopped run keeps the order of the rows, with scores only as far as it came. A full run is
    // sorted by M1, and the card in the first row is shown.
    if (!stopped) {
      GridSort(G(), 4, 1, w.Count, true);
      G().Row = 1;
      ShowSeaCard(0);
    }
  }
  w.ChartHidden = false;
  // The message panel puts a blank on each side: " %4.3fs ".
  Call(Tarvello.Ops.PomZpravaM, FormatText("%4.3fs", TimeSec() - start));
  EnableMatchControls(false);
  w.MatchStop = false;
  Call(SeaHooks.Refresh);
  ShowMessages();
}

void SeaSaveClick() {
  const TSlotModel& m = Tarvello.Slots;
  FileDialogRequest r;
  r.title = "Save Match";
  r.filter = FormatText("Saved Match (%s)|*.%s|", "lss", "lss");
  r.defaultExt = "lss";
  r.overwritePrompt = true;
  if (XrdSlotUsed(m.FocusXrd)) r.fileName = ChangeFileExt(m.XrdSlots[m.FocusXrd].FileName, ".lss");
  FileDialogResult result;
  if (GetPrompter().SaveFileDialog(r, result) && !result.files.empty()) SaveMatchFile(result.files.front());
  // The save only collects its errors; they are shown here, after the dialog has closed.
  ShowMessages();
}

void SeaOpenClick() {
  FileDialogRequest r;
  r.title = "Open Match";
  r.filter = FormatText("Saved Match (%s)|*.%s|", "lss", "lss");
  r.defaultExt = "lss";
  r.fileMustExist = true;
  FileDialogResult result;
  if (GetPrompter().OpenFileDialog(r, result) && !result.files.empty()) ReadLssFile(result.files.front());
  ShowMessages();
}

void SeaBgClick() { Call(Tarvello.Ops.BackgroundAndSubtract); }

void SeaOpenStructClick() {
  // The inner max keeps the upper bound at 1 or more, since std::clamp needs bounds in order. With
  // an empty list, row 1 then gives an empty card and nothing is opened.
  const std::string card = SeaCardOf(std::clamp(G().Row, 1, std::max(1, W().Count)));
  if (card.empty()) return;
  OpenCardStructure(CardText(card));
}

// ---------------------------------------------------------------- .sev

bool PushSevFile(const std::string& fullPath) {
  // The stack holds the lists being read at this moment, from the outermost to the innermost. A
  // list that is already on it would lead back into itself and is refused, ignoring case. Once
  // popped it may be read again, so two lists may name the same third one.
  std::vector<std::string>& st = W().SevStack;
  for (const std::string& p : st)
    if (LowerCase(p) == LowerCase(fullPath)) {
      AddMessage(FormatText("SEV file %s in %s not loaded, possibility of infinit recursion", fullPath, st.back()));
      return false;
    }
  if (static_cast<int>(st.size()) >= MaxSevDepth) {
    AddMessage(FormatText("Too many SEV files links, maximum is %d", MaxSevDepth));
    return false;
  }
  st.push_back(fullPath);
  return true;
}

void PopSevFile() {
  if (!W().SevStack.empty()) W().SevStack.pop_back();
}

// Collects "setgroup name" pairs for one item: two such pairs on a line give two commands with the
// same item. The word after the keyword is used up as the name, and a keyword at the end of the
// line is ignored. When MaxSevGroups is reached, a new command takes the place of the last one.
void ParseSevOptions(const std::string& options, const std::string& item) {
  // The words in one pass: cutting them off the front one by one copies the
  // rest of the line each time, for hours on a damaged line of many words.
  const std::vector<std::string> words = SplitItems(CompactSpaces(options), ' ');
  for (size_t k = 0; k < words.size(); ++k) {
    if (LowerCase(words[k]) != "setgroup" || k + 1 >= words.size()) continue;
    const std::string& name = words[++k];
    std::vector<SevGroupCommand>& g = W().SevGroups;
    if (static_cast<int>(g.size()) < MaxSevGroups) g.push_back({name, item});
    else g.back() = {name, item};
  }
}

// Turns the lines of a list into arguments as on a command line: switches, "-a" with a card
// number, or file paths. Grouping options do not go into the result but into SevGroups as a side
// effect. A list that cannot be opened gives no arguments.
std::vector<std::string> SevArguments(const std::string& fullPath) {
  std::vector<std::string> args;
  TextFile f;
  if (OpenTextFile(f, fullPath) != 0) return args;
  const std::string folder = std::filesystem::path(fullPath).parent_path().string();
  const std::string skip = " #$%*-:;<>?|";
  // Entries past the room of one argument list are not opened; they are
  // counted, so the list's reader is told what it did not get.
  int skipped = 0;
  auto room = [&](size_t n) {
    const bool fits = args.size() < MaxArguments - 1 && args.size() + n <= MaxArguments;
    if (!fits) ++skipped;
    return fits;
  };
  // "$MORVELAN\" in front names the reference folder, on the line or (for
  // a name with blanks) inside its quotes.
  auto refFolder = [](std::string& name) {
    // The prefix is 10 characters long with its slash, so the rest of the name starts at 10.
    // Shorter names do not match and stay unchanged.
    const std::string low = LowerCase(name.substr(0, 10));
    if (low == "$morvelan\\" || low == "$morvelan/") name = JoinPath(Tarvello.Values.RefDir, name.substr(10));
  };
  while (!f.Eof()) {
    std::string line = CompactSpaces(StripControlChars(f.ReadLine()));
    if (line.empty() || line == " ") continue;
    if (line[0] == '$') refFolder(line);
    // A switch is one sign, one character and a blank: "-x name" gives "-x" as an argument of its
    // own, and "name" is then handled like any other line. This must come before the skip test,
    // which would drop the line for its leading hyphen.
    if ((line[0] == '-' || line[0] == '/') && line.size() > 2 && line[2] == ' ') {
      if (room(1)) args.push_back(line.substr(0, 2));
      line.erase(0, 3);
    }
    if (line.empty() || skip.find(line[0]) != std::string::npos) continue;
    std::string item, options;
    if (line[0] == '"') {
      const size_t close = line.find('"', 1);
      // When the closing quote is missing, the rest of the line is the name and there are no
      // options.
      item = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      options = close == std::string::npos ? std::string() : line.substr(close + 1);
      refFolder(item);
    } else {
      const size_t blank = line.find(' ');
      item = line.substr(0, blank);
      options = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    }
    if (item.empty()) continue;
    if (IsCardNumber(item)) {
      // An entry without room leaves the loop pass here, before its options are read; otherwise
      // they would be tied to the entry added before it.
      if (!room(2)) continue;
      args.push_back("-a");
      args.push_back(item.substr(0, 8));
    } else {
      item = NativePath(item);
      // A bare name is looked for next to the list itself; a name that contains a folder is used
      // as it stands.
      if (item.find('/') == std::string::npos) item = JoinPath(folder, item);
      if (!room(1)) continue;
      args.push_back(item);
    }
    if (!TrimRightSpaces(options).empty()) ParseSevOptions(options, args.back());
  }
  if (skipped > 0)
    AddMessage(FormatText("%s: %d entries not opened, a list of files opens at most %d", fullPath, skipped,
                          MaxArguments - 1));
  return args;
}

int ReadSevFile(const std::string& path) {
  const std::string full = ExpandFileName(NativePath(path));
  if (!FileExists(full)) {
    AddMessage(path + " not found");
    return 2;
  }
  if (!PushSevFile(full)) return 2;
  // Must be taken before SevArguments adds this list's commands. Commands of an outer list that is
  // still being opened lie below this mark and have to wait for their own turn.
  const size_t ownGroups = W().SevGroups.size();
  const std::vector<std::string> args = SevArguments(full);
  TTarvelloForm::PzRadka(args);
  PopSevFile();
  // Comes after the files have been opened, since the commands look for their partners among the
  // loaded slots.
  ApplySevGroups(ownGroups);
  return 0;
}

void ApplySevGroups(size_t first) {
  TSlotModel& m = Tarvello.Slots;
  std::vector<SevGroupCommand>& pending = W().SevGroups;
  first = std::min(first, pending.size());
  // Takes this list's commands out of the shared vector before any is carried out. With 2 waiting
  // from an outer list and 3 of its own, first is 2: the last 3 are handled and the 2 remain.
  const std::vector<SevGroupCommand> commands(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
  pending.resize(first);
  for (const SevGroupCommand& cmd : commands) {
    int xrd = -1;
    // The lowest slot whose file name matches becomes the partner, ignoring case; a command that
    // finds none is dropped without a message.
    for (int s = FirstXrdSlot; s <= LastXrdSlot && xrd < 0; ++s)
      if (XrdSlotUsed(s) && LowerCase(FileNameOnly(m.XrdSlots[s].FileName)) == LowerCase(cmd.Name)) xrd = s;
    if (xrd < 0) continue;
    const bool card = IsCardNumber(cmd.Item);
    const std::string itemName = card ? CardText(cmd.Item) : LowerCase(FileNameOnly(cmd.Item));
    const bool hkl = !card && LowerCase(ExtractFileExt(cmd.Item)) == ".hkl";
    bool joinedRef = false;
    for (int r = FirstPntSlot; r <= LastPntSlot; ++r) {
      // References already in a group are passed over, so a command does not pull them out of it.
      if (!PntSlotUsed(r) || m.PntSlots[r].Group != 0) continue;
      const tpdat& p = m.PntSlots[r];
      std::string name = p.FileName;
      // Only the part of the stored name before the first blank is compared with the item.
      const size_t blank = name.find(' ');
      if (blank != std::string::npos) name.resize(blank);
      const bool same = card ? p.CardText == itemName : LowerCase(FileNameOnly(name)) == itemName;
      if (!same) continue;
      SetPntBase(r, xrd);
      // For an .hkl item the search goes on, so that all matching free references join. Any other
      // item ends with its first match, and the diffractograms below are then not searched.
      if (!hkl) {
        joinedRef = true;
        break;
      }
    }
    if (joinedRef) continue;
    for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s)
      if (s != xrd && XrdSlotUsed(s) && m.XrdSlots[s].Group == 0 &&
          LowerCase(FileNameOnly(m.XrdSlots[s].FileName)) == itemName)
        GroupXrdPair(xrd, s);
  }
}

}  // namespace morvelan::tarvello
