// The open dialogs of the main window.
#include "suite/tarvello/filedialogs.h"

#include <unistd.h>

#include <array>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/startup.h"

namespace morvelan::tarvello {

namespace {

template <class F, class... A>
void Call(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

std::string CurrentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Opens every chosen file of a confirmed dialog; false when cancelled.
bool OpenChosenFiles(const std::string& title, const std::string& filter, int& filterIndex, bool xrd) {
  FileDialogRequest request;
  request.title = FormatText(title, Tarvello.Startup.ProgramName);
  request.filter = filter;
  request.filterIndex = filterIndex;
  request.initialDir = OpenDialogDir.empty() ? CurrentFolder() : OpenDialogDir;
  request.multiSelect = true;
  request.fileMustExist = true;
  FileDialogResult result;
  if (xrd) WriteLogLine("OtevriSouborXrd - pred Execute");
  if (!GetPrompter().OpenFileDialog(request, result)) return false;
  if (xrd) WriteLogLine("OtevriSouborXrd - po Execute");
  const int preferred = xrd ? PreferredXrdCode(result.filterIndex) : 0;
  for (const std::string& chosen : result.files) {
    const std::string file = TrimRightSpaces(chosen);
    const int code = TTarvelloForm::ExtToTyp(file, preferred);
    if (code != 0) TTarvelloForm::Ct1(code, file);
  }
  filterIndex = result.filterIndex;
  OpenDialogDir = CurrentFolder();
  if (xrd) {
    TTarvelloForm::CheckOpenEnable();
    Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
    std::string names;
    for (const std::string& f : result.files) names += (names.empty() ? "" : " | ") + f;
    WriteLogLine(names);
  }
  return true;
}

}  // namespace

int PreferredXrdCode(int filterIndex) {
  static const std::array<int, 12> codes = {1, 10, 2, 3, 4, 5, 6, 7, 8, 9, 0, 17};
  return filterIndex >= 2 && filterIndex <= 13 ? codes[static_cast<size_t>(filterIndex - 2)] : 0;
}

void TTarvelloForm::OtevriSouborXrd() {
  OpenChosenFiles("%s - Open Diffractogram", DiffractogramOpenFilter(), Tarvello.Settings.OpenDiffractionFile, true);
  ShowMessages();
}

void TTarvelloForm::OtevriSouborPnt() {
  OpenChosenFiles("%s - Open Reference", ReferenceOpenFilter(), Tarvello.Settings.OpenReferenceFile, false);
  ShowMessages();
}

void TTarvelloForm::OtevriPntSpecDir() {
  const std::string folder = CurrentFolder();
  const std::string start = OpenDialogDir;
  OpenDialogDir = Tarvello.Values.RefDir;
  OtevriSouborPnt();
  OpenDialogDir = start;
  if (chdir(folder.c_str()) != 0) AddMessage(folder + ": the folder could not be entered again");
}

}  // namespace morvelan::tarvello
