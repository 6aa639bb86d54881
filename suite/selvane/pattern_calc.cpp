// Pattern calculation through the engine's batch script and the lock file.
#include "suite/selvane/pattern_calc.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/selvane_settings.h"
#include "suite/selvane/selvane_state.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void Remove(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// The lock is tested every few milliseconds, not in a busy loop: the engine
// run may take minutes and the window is served between the tests.
constexpr int64_t kLockPollMs = 5;

}  // namespace

std::string PatternBatchFile() { return JoinPath(MorvIni.ExeDir, "vexat"); }

void CalculatePattern(TSelvaneView& view) {
  if (Exists(SelvaneLockFile)) {
    AddMessage(FormatText("Finish previous calculation or delete file %s", SelvaneLockFile));
    return;
  }
  VzdSlot w1, w2;  // released on every way out
  tvzd& work = w1.Record();
  CopyVzd(work, vzdp[0]);
  auto atoms = std::make_unique<tvzdgen>(vzdgen());  // the structure's generated atoms, privately
  std::string base = ChangeFileExt(work.FileName.str(), "");
  PcrState.ParametersCode = false;
  PcrState.PatternCalculation = true;
  PcrState.NeutralTypeCodes = true;
  struct NeutralOff {
    ~NeutralOff() { PcrState.NeutralTypeCodes = false; }
  } neutralOff;
  const int t = WarnPcrTransform(work);
  if (t == 1) {
    view.ShowPendingStatus();
    ConvertRhombohedralAxes(work, *atoms);
    view.ShowStatus("Rhombohedral lattice => Hexagonal");
  } else if (t == 2) {
    // The transformation works on slot 0: the screen structure is kept in
    // W2 and put back with its atom list.
    view.ShowPendingStatus();
    CopyVzd(w2.Record(), vzdp[0]);
    auto screenAtoms = std::make_unique<tvzdgen>(vzdgen());
    TransformOffOrigin();
    CopyVzd(work, vzdp[0]);
    CopyVzd(vzdp[0], w2.Record());
    vzdgen() = *screenAtoms;
    view.ShowStatus("Off origin transformation");
    if (DelBlanks(work.SpaceGroup.str()) == "P1") return;
  }
  if (WarnPcrTransform(work) != 0) return;
  if (Exists(base + ".pcr")) base += "$$$";
  const std::string pcr = FormatText("%s.pcr", base);
  double lambda = 0;
  std::string wavelength;
  if (!AnodeLambda(SelvaneState.DifAnode, SelvaneState.LambdaText, lambda, wavelength)) return;
  SavePcrForPattern(pcr, work, wavelength, Options.Dif2ThetaStart, Options.Dif2ThetaEnd);
  PcrState.NeutralTypeCodes = false;
  if (!Exists(pcr)) return;
  const std::string command = PatternBatchFile();
  // A list of files of the user's beside the structure shares the job's
  // .sev name: only a .sev the run made is deleted afterwards.
  const std::string sev = base + ".sev";
  const bool sevBefore = Exists(sev);
  if (!SaveWholeFile(SelvaneLockFile, "")) {
    AddMessage(FormatText("Cannot write %s", SelvaneLockFile));
    return;
  }
  if (!RunProgram(command, base, 0)) {
    AddMessage(FormatText("Error while executing %s", command));
    Remove(SelvaneLockFile);
    return;
  }
  view.ShowCancelButton(true);
  SelvaneState.CancelRequested = false;
  while (Exists(SelvaneLockFile)) {
    WaitMsProcess(kLockPollMs);
    if (SelvaneState.CancelRequested) Remove(SelvaneLockFile);
  }
  view.ShowCancelButton(false);
  SelvaneState.CancelRequested = false;
  Remove(pcr);
  if (!sevBefore) Remove(sev);
}

}  // namespace morvelan::selvane
