// The card search: conditions, card tests and the walk over the catalogue.
#include "suite/tarvello/findpdf.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

// The position is the quality index that QualityIndex and QualityLimit use, so the order is fixed:
// a limit of 4 lets "Questionable" through and stops "Deleted".
const std::array<const char*, 6> QualityNames = {"High", "Calculated", "Indexed", "Undetermined", "Questionable",
                                                 "Deleted"};

const std::vector<std::string>& PeriodicTableLines() {
  static const std::vector<std::string> lines = {
      " H                                                  He",
      " Li Be                               B  C  N  O  F  Ne",
      " Na Mg                               Al Si P  S  Cl Ar",
      " K  Ca Sc Ti V  Cr Mn Fe Co Ni Cu Zn Ga Ge As Se Br Kr",
      " Rb Sr Y  Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I  Xe",
      " Cs Ba La Hf Ta W  Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn",
      " Fr Ra Ac Rf Db Sg Bh Hs Mt Ds Rg Cn Nh Fl Mc Lv Ts Og",
      " Lanthanides: Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu",
      " Actinides:   Th Pa U  Np Pu Am Cm Bk Cf Es Fm Md No Lr"};
  return lines;
}

namespace {

// One element field parsed in place; the count.
int ParseField(std::string& text, std::vector<std::string>& symbols) {
  std::vector<int> numbers;
  symbols.clear();
  return ParseElementList(text, symbols, numbers, 1, MaxElementSymbols);
}

bool Holds(const std::vector<std::string>& list, const std::string& s) {
  for (const std::string& x : list)
    if (x == s) return true;
  return false;
}

}  // namespace

// Works by marking: each element of the card must be claimed by some condition, so elements that
// were not asked for reject it. With All = Fe and nothing else, a card of Fe and O fails because O
// stays unmarked; with "*" in the Any field, AnyCount is -1 and O is accepted.
bool CardElementsMatch(const tFindPdf& c, const std::string& formula) {
  std::string text = formula;
  std::vector<std::string> elements;
  std::vector<int> numbers;
  ParseElementList(text, elements, numbers, 1, MaxElementSymbols);
  std::vector<bool> marked(elements.size(), false);
  auto markAll = [&](const std::string& s) {
    bool any = false;
    for (size_t k = 0; k < elements.size(); ++k)
      if (elements[k] == s) marked[k] = any = true;
    return any;
  };
  for (const std::string& s : c.All)
    if (!markAll(s)) return false;
  for (const auto& list : c.OneOf) {
    if (list.empty()) continue;
    bool any = false;
    // markAll stands first so that it runs for each symbol. With the operands swapped, a card
    // holding both Fe and Co would get only Fe marked by the list "Fe Co" and would then fail on
    // Co.
    for (const std::string& s : list) any = markAll(s) || any;
    if (!any) return false;
  }
  // The Any list can only claim what is left over; an Any element absent from the card does not
  // reject it.
  for (size_t k = 0; k < elements.size(); ++k)
    if (!marked[k] && (c.AnyCount == -1 || Holds(c.Any, elements[k]))) marked[k] = true;
  for (bool m : marked)
    if (!m) return false;
  return true;
}

bool CardLinesMatch(const tFindPdf& c, const tpatt& card) {
  if (!c.UseLines) return true;
  // Lines are counted from 1 and element 0 is unused, so the highest usable index is one less than
  // the array size, whatever N says.
  const int n = std::min(card.N, static_cast<int32_t>(card.Pos.size()) - 1);
  for (int i = 0; i < 4; ++i) {
    if (!c.LineUsed[static_cast<size_t>(i)]) continue;
    const double d = c.D[static_cast<size_t>(i)];
    bool hit = false;
    for (int j = 1; j <= n && !hit; ++j) {
      const size_t k = static_cast<size_t>(j);
      // The tolerance is a percentage of the wanted d, and the comparison is strict: d = 3.0 with
      // tolerance 1 accepts positions between 2.97 and 3.03. The division relies on precti using a
      // line only when d is above 0.
      hit = card.Int[k] >= c.IntensityLimit[static_cast<size_t>(i)] &&
            std::fabs(d - card.Pos[k]) / d < c.Tolerance[static_cast<size_t>(i)] / 100;
    }
    if (!hit) return false;
  }
  return true;
}

void TFindPDFDlg::reset() {
  // The window hooks are moved out first, because assigning a fresh dialog would wipe them and the
  // dialog could no longer be shown.
  std::function<bool()> show = std::move(ShowModal);
  std::function<void()> progress = std::move(OnProgress);
  *this = TFindPDFDlg();
  ShowModal = std::move(show);
  OnProgress = std::move(progress);
}

bool TFindPDFDlg::Proved(tPDFfile& catalogue) {
  Prepare(catalogue);
  const bool ok = ShowModal && ShowModal();
  // Prepare has set Found to 0, so a count from an earlier search cannot make this true.
  return ok && Found > 0;
}

// The two flags are opposites: once the fields are parsed "Check" is disabled, and an edit of an
// element field enables it again.
void TFindPDFDlg::SetElementsChecked(bool flag) {
  ElementsChecked = flag;
  CheckEnabled = !flag;
}

void TFindPDFDlg::Prepare(tPDFfile& catalogue) {
  // Only the address is kept, so the catalogue must outlive the searches made with this dialog.
  Catalogue = &catalogue;
  Caption = FormatText("Search PDF - %s (%d)", std::filesystem::path(catalogue.CatName).filename().string(), catalogue.Count);
  EnableSearchControls(true);
  Memo1 = PeriodicTableLines();
  LabelPercent.clear();
  LabelFound = FormatText("max. %d", MaxFoundCards);
  Found = 0;
  SetElementsChecked(false);
  SetListFileName(std::string());
}

void TFindPDFDlg::precti(tFindPdf& c) {
  c = tFindPdf();
  c.AllCount = ParseField(EditAll, c.All);
  c.AllText = EditAll;
  // A "*" anywhere in the field means any element; the field is then neither parsed nor rewritten.
  if (EditAny.find('*') != std::string::npos) {
    c.AnyCount = -1;
    c.AnyText = EditAny;
  } else {
    c.AnyCount = ParseField(EditAny, c.Any);
    c.AnyText = EditAny;
  }
  // The -1 for "*" must not lower the sum: two All elements with "*" total 2, not 1. A "*" alone
  // totals 0, so it does not count as an element condition and the element test is skipped.
  c.TotalCount = c.AllCount + (c.AnyCount > 0 ? c.AnyCount : 0);
  for (size_t k = 0; k < 3; ++k) {
    c.OneOfCount[k] = ParseField(EditOneOf[k], c.OneOf[k]);
    c.OneOfText[k] = EditOneOf[k];
    c.TotalCount += c.OneOfCount[k];
    LabelOneOf[k] = std::to_string(c.OneOfCount[k]);
  }
  LabelAll = std::to_string(c.AllCount);
  LabelAny = std::to_string(c.AnyCount);
  LabelTotal = std::to_string(c.TotalCount);
  c.ElementsPresent = c.TotalCount > 0;
  SetElementsChecked(c.TotalCount > 0);
  c.QualityLimit = std::clamp(QualityIndex, 0, 5);
  if (UseD)
    for (size_t i = 0; i < 4; ++i) {
      double d = 0, t = 0, w = 0;
      // A column counts only when all three numbers can be read and d is positive. UseLines is set
      // only by such a column, so ticking "Use d[A]" over empty columns adds no condition.
      c.LineUsed[i] = StrToRealOk(EditD[i], d) && StrToRealOk(EditTolerance[i], t) &&
                      StrToRealOk(EditIntensity[i], w) && d > 0;
      if (!c.LineUsed[i]) continue;
      c.D[i] = d;
      c.Tolerance[i] = t;
      c.IntensityLimit[i] = w;
      c.UseLines = true;
    }
}

int TFindPDFDlg::FindElements() {
  if (!Catalogue || !Catalogue->Ready) return -1;
  tPDFfile& cat = *Catalogue;
  OutFile list;
  // Written whole: a write that fails leaves an older list file as it was.
  const bool writeList = !ListFileName.empty() && list.Open(ListFileName) == 0;
  if (!ListFileName.empty() && !writeList) AddMessage(ListFileName + ": cannot be written");
  Stop = false;
  Found = 0;
  auto card = std::make_unique<tpatt>();
  const int count = cat.Count;
  // Progress is shown about a hundred times: 250 cards give a step of 3. For 40 cards the rounding
  // gives 0, and the lower bound of 1 keeps the remainder below from dividing by zero.
  const int every = std::max(1, static_cast<int>(std::lround(count / 100.0)));
  const tFindPdf& c = Conditions;
  for (int p = 1; p <= count && !Stop; ++p) {
    // The cheaper quality test comes before parsing the formula. The read mode follows UseLines,
    // since CardLinesMatch looks at the card's lines only then.
    if (ReadPattAt(p, c.UseLines ? 1 : 2, *card, cat) && card->Quality <= c.QualityLimit &&
        (!c.ElementsPresent || CardElementsMatch(c, card->Formula)) && CardLinesMatch(c, *card)) {
      const int q = card->Quality <= 5 ? card->Quality : 3;
      const std::string line = FormatText("%s %s %s", card->CardText, QualityMarks[static_cast<size_t>(q)], card->Formula);
      if (writeList) list.WriteLine(line);
      // The newest hit goes on top of the window's list, while the list file keeps catalogue
      // order.
      Memo1.insert(Memo1.begin(), line);
      ++Found;
      LabelFound = FormatText("Found: %d", Found);
    }
    if (p % every == 0) {
      LabelPercent = FormatText("%1.0f%%", 100.0 * p / count);
      Call(OnProgress);
    }
    // Lets a pending "Cancel" reach CancelClick, which sets Stop; the loop tests it before the
    // next card.
    ProcessMessages();
  }
  // A cancelled walk also gets here, so the list file then holds the cards found up to that point.
  if (writeList && !list.Commit()) AddMessage(ListFileName + ": cannot be written");
  return Found;
}

bool TFindPDFDlg::FindClick() {
  precti(Conditions);
  // The quality limit is not counted as a condition here. A catalogue of exactly 2000 cards can
  // still be listed without conditions.
  if (!Conditions.ElementsPresent && !Conditions.UseLines && Catalogue && Catalogue->Count > MaxFoundCards) return false;
  Memo1.clear();
  EnableSearchControls(false);
  const int n = FindElements();
  EnableSearchControls(true);
  // Only a completed count of 0 gives this text; the -1 of a catalogue that is not ready leaves
  // the list empty.
  if (n == 0) Memo1 = {"0 phases found"};
  if (CopyChecked && n > 0) {
    std::string all;
    for (const std::string& l : Memo1) all += l + LineBreak;
    Call(Tarvello.Ops.CopyToClipboard, all);
  }
  return n > 0;
}

void TFindPDFDlg::RefClick() {
  bool any = false;
  for (size_t i = 0; i < 4; ++i) {
    const SearchRefLine& l = SearchRefLines[i];
    if (l.D > 0) {
      EditD[i] = FormatText("%6.4f", l.D);
      EditIntensity[i] = std::to_string(RoundInt(l.Intensity));
      any = true;
    } else {
      // An emptied d makes precti drop this column; the tolerance keeps what the user typed.
      EditD[i].clear();
      EditIntensity[i].clear();
    }
  }
  if (any) UseD = true;
}

// Built from the conditions last read by precti, not from the fields as they stand. One-of lists
// "Fe" and "O", All "Si" and Any "H" give "Fe&O_Si(H)". A "*" has count -1 and is left out of the
// name.
std::string TFindPDFDlg::DefaultListFileName() const {
  const tFindPdf& c = Conditions;
  std::string name;
  for (size_t k = 0; k < 3; ++k) {
    if (c.OneOfCount[k] <= 0) continue;
    if (!name.empty()) name += "&";
    name += c.OneOfText[k];
  }
  if (c.AllCount > 0) name += (name.empty() ? "" : "_") + c.AllText;
  if (c.AnyCount > 0) name += "(" + c.AnyText + ")";
  return DelBlanks(name);
}

void TFindPDFDlg::FileNameClick() {
  // A name already set has to be cleared with ClearClick before another can be chosen.
  if (!ListFileName.empty()) return;
  FileDialogRequest r;
  r.title = "Save list";
  r.filter = "PDF List file (*.lst)|*.lst";
  r.defaultExt = "lst";
  r.overwritePrompt = true;
  r.fileName = DefaultListFileName();
  FileDialogResult result;
  if (GetPrompter().SaveFileDialog(r, result) && !result.files.empty()) SetListFileName(result.files.front());
}

}  // namespace morvelan::tarvello
