// Macro commands: searchsg, savevze, savepcr, savestruct, bvsallO, savememo,
// rotokt<n,...> and exit.
#include "suite/selvane/macro_commands.h"

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/bvs_listings.h"
#include "suite/selvane/main_form.h"
#include "suite/selvane/output_commands.h"
#include "suite/selvane/rotokt_dlg.h"
#include "suite/selvane/space_group_commands.h"
#include "suite/selvane/wien2k_save.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// Runs the search on slot 0 and replaces its group only when the group found has strictly more
// operations than SymOpCount. With 8 operations now, a best result of 8 changes nothing, while 16
// calls ChangeSpaceGroup and then regenerates the neighbours and views through StructureChanged.
void SearchSg(TForm1& form) {
  const int divisor = Options.SubgOriginDivisor;
  Options.SubgOriginDivisor = 0;  // only the origin and the inversion centres as origins
  form.EnableMainCommands(false);
  const SpaceGroupSearchResult best = SearchSpaceGroups(form, vzdp[0], true);
  if (vzdp[0].SymOpCount < best.Multiplicity) {
    ChangeSpaceGroup(best.Text);
    form.StructureChanged();
  }
  form.EnableMainCommands(true);
  // Options is shared program-wide, so the divisor saved on entry goes back for later searches.
  Options.SubgOriginDivisor = divisor;
}

// Works through the atom numbers after the six letters of the command: "rotokt3,7" leaves "3,7",
// so octahedron 3 is turned first and 7 then starts from the structure that step left in slot 0.
void RotOkt(TForm1& form, const std::string& command) {
  // The items are cut in one pass: taking them off the front of the text one
  // by one copied the rest each time, quadratic in a long damaged list.
  for (const std::string& segment : SplitItems(command.substr(6), ',')) {
    // A reference into the shared state: parsing writes the centre straight into OctahedronState,
    // where a text that is no number ends up as 0.
    int& centre = OctahedronState.OctahedronCentre;
    const bool number = StrToIntOk(segment, centre);
    if (!number) centre = 0;
    // A number outside 1..AtomCount skips the rotation, but the matrices are still listed for that
    // item.
    if (number && centre >= 1 && centre <= vzdp[0].AtomCount && RotOktDlgInstance) {
      form.SelectAtom(centre);
      RotOktDlgInstance->RotOktaedr();
      ProcessMessages();
    }
    if (RotOktDlgInstance && RotOktDlgInstance->isVisible()) RotOktDlgInstance->close();
    OutputRotationMatrices(form);
  }
  // A later command reads the name from slot 0 again, so savevze after rotokt writes to the
  // _rotokt name.
  vzdp[0].FileName = ChangeFileExt(vzdp[0].FileName.str(), "_rotokt");
}

}  // namespace

void RunMacroCommand(TForm1& form, const std::string& command) {
  SelvaneState.ClearOutput = false;
  form.BeginOutput();
  const std::string file = vzdp[0].FileName.str();
  form.AddOutputLine(FormatText("MAKRO: %s (%s)", command, FileNameOnly(file) + ExtractFileExt(file)));
  // Without atoms the structure commands do nothing yet still count as recognized; savememo and
  // exit do not ask for atoms.
  const bool atoms = vzdp[0].AtomCount > 0;
  bool matched = true;
  if (command == "searchsg") {
    if (atoms) SearchSg(form);
  } else if (command == "savevze") {
    if (atoms) SaveVze(ChangeFileExt(file, ".vze"), vzdp[0], 1);
  } else if (command == "savepcr") {
    if (atoms) SavePcrMacro(ChangeFileExt(file, ".pcr"), vzdp[0], 160);
  } else if (command == "savestruct") {
    if (atoms) SaveStructChecked(form, ChangeFileExt(file, ".struct"));
  } else if (command == "bvsallO") {
    if (atoms) ListBvsAllAtoms(form, true, 1);
  } else if (command == "savememo") {
    const std::string dst = ChangeFileExt(file, ".dst");
    if (!file.empty() && !form.Output->SaveOutputText(dst)) AddMessage(FormatText("Cannot write %s", dst));
  } else if (command.rfind("rotokt", 0) == 0) {
    if (atoms) RotOkt(form, command);
  } else if (command == "exit") {
    form.close();
    return;
  } else {
    matched = false;
  }
  SelvaneState.ClearOutput = true;
  if (!matched) AddMessage(FormatText("Macro command not recognized: %s", command));
}

}  // namespace morvelan::selvane
