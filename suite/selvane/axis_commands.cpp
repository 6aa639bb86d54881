// Axis permutation, symmetry files, centring, rhombohedral axes and the first
// equivalent position of an atom.
#include "suite/selvane/axis_commands.h"

#include <QLabel>
#include <cctype>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/cell_commands.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/wien2k_struct.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

std::array<int, 3> AxisPermutation(int kind) {
  switch (kind) {
    // Kinds 1 and 2 undo each other. Kind 1 turns a cell of 5, 7, 9 into 9, 5, 7, and kind 2 turns
    // that back into 5, 7, 9.
    case 1: return {2, 0, 1};
    case 2: return {1, 2, 0};
    case 3: return {0, 2, 1};
    // Kind 4 and every number outside 1 to 3 end here as "a <-> b"; no kind is refused.
    default: return {1, 0, 2};
  }
}

void RenameAxisLetter(std::string& text, const std::array<int, 3>& p) {
  for (int i = 0; i < 3; ++i)
    for (char base : {'a', 'A'}) {
      // p[i] is the old axis that becomes axis i, so the search is for the old letter and the
      // replacement is letter i. With "a <-> b", "21/a" holds no b, so the second round finds a
      // and gives "21/b".
      const char old = static_cast<char>(base + p[i]);
      if (text.find(old) == std::string::npos) continue;
      const char lower = static_cast<char>('a' + p[i]);
      // Both cases of the letter are replaced and take the case of the one found first. Returning
      // after one letter keeps a letter just written from being renamed again by a later round.
      for (char& ch : text)
        if (std::tolower(static_cast<unsigned char>(ch)) == lower) ch = static_cast<char>(base + i);
      return;
    }
}

std::string PermutedGroupSymbol(const std::string& groupName, const std::array<int, 3>& p) {
  std::string rest = CompactSpaces(groupName), lattice;
  std::array<std::string, 3> parts;
  // The cuts are made at spaces, so the parts of the symbol must come separated by them; the
  // result is joined without any.
  CutHead(rest, lattice, ' ');
  for (std::string& part : parts) CutHead(rest, part, ' ');
  std::array<std::string, 3> permuted;
  for (int i = 0; i < 3; ++i) {
    permuted[i] = parts[p[i]];
    RenameAxisLetter(permuted[i], p);
  }
  RenameAxisLetter(lattice, p);
  return DelBlanks(lattice + " " + permuted[0] + " " + permuted[1] + " " + permuted[2]);
}

void ShiftAxes(TSelvaneView& view, int kind) {
  tvzd& v = vzdp[0];
  if (v.CrystalSystem != '1' && v.CrystalSystem != 'M' && v.CrystalSystem != 'O') {
    AddMessage(FormatText("Not allowed for %s", v.CrystalSystemText.str()));
    return;
  }
  const std::array<int, 3> p = AxisPermutation(kind);
  VzdSlot slot;
  tvzd& w = slot.Record();
  // The permutation is built in a work slot. It reads old axes while writing new ones, which in
  // place would overwrite an axis still to be read, and slot 0 stays as it was if the prompt is
  // left.
  CopyVzd(w, v);
  for (int i = 0; i < 3; ++i) {
    w.CellLen[i] = v.CellLen[p[i]];
    w.CellLenEsd[i] = v.CellLenEsd[p[i]];
    // Angle i lies opposite axis i, so the angles follow the same permutation as the lengths.
    w.CellAng[i] = v.CellAng[p[i]];
    w.CellAngEsd[i] = v.CellAngEsd[p[i]];
    for (int a = 1; a <= v.AtomCount; ++a) {
      w.Xyz[a][i] = v.Xyz[a][p[i]];
      w.XyzEsd[a][i] = v.XyzEsd[a][p[i]];
    }
  }
  std::string proposal = PermutedGroupSymbol(v.GroupName.str(), p);
  w.SpaceGroup = proposal;
  ClearSpaceGroup(w);
  w.SpaceGroup = proposal;
  // A cancelled prompt or an empty answer drops the whole permutation, not just the symbol.
  if (!GetPrompter().InputQuery("Shift axes", "New space group", proposal) || proposal.empty()) return;
  w.SpaceGroup = proposal;
  CopyVzd(v, w);
  view.StructureChanged();
}

void SaveSymmetryFile(TSelvaneView& view, int kind) {
  const tvzd& v = vzdp[0];
  // Without operators there is nothing to write, and the command ends before the dialog opens.
  if (v.SymOpCount <= 0) return;
  const std::string ext = kind == 2 ? "structsym" : "sym";
  FileDialogRequest request;
  request.fileName = ChangeFileExt(v.FileName.str(), "." + ext);
  request.defaultExt = ext;
  request.filter = "SYM files|*." + ext + "|All files|*.*|";
  FileDialogResult result;
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return;
  const std::string& name = result.files.front();
  // Said saved only when written (a failure is named by its message).
  if (kind == 2 ? SaveStructSym(name, v) : SaveSym(name, v))
    view.ShowStatus(FormatText("Symmetry matrix saved as %s", name));
}

void PrimitiveToCentred(TSelvaneView& view, char letter) {
  EnsureP1(view);
  tvzd& v = vzdp[0];
  CellPrimitiveToCentred(v, letter);
  AtomsPrimitiveToCentred(v, vzdgen(), letter);
  // The symbol is taken before the symmetry is cleared and put back afterwards with its first
  // character replaced: "P 1" with letter C becomes "C 1". An empty symbol stays empty.
  std::string sg = v.SpaceGroup.str();
  if (!sg.empty()) sg[0] = letter;
  ClearVzdSymmetry(v);
  ClearSpaceGroup(v);
  v.SpaceGroup = sg;
  view.StructureChanged();
}

void TransformRhombohedral(TSelvaneView& view) {
  ConvertRhombohedralAxes(vzdp[0], vzdgen());
  view.RefreshStructureViews();
}

void ExchangeFirstEqPosition(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  const int atom = view.SelectedAtom();
  if (v.SymOpCount <= 1 || atom < 1 || atom > v.AtomCount) return;
  ui::TInCisloDlg dlg;
  dlg.SetCaption(FormatText("Exchange 1.Eq. position for atom %s", v.Label[atom].str()));
  dlg.Label1->setText("Eq. position");
  // Position 1 is the one to be replaced, so the choice starts at 2.
  dlg.SpinEdit1->SetMinValue(2);
  dlg.SpinEdit1->SetMaxValue(v.SymOpCount);
  dlg.SpinEdit1->SetIncrement(1);
  dlg.SpinEdit1->SetValue(2);
  if (dlg.ShowModal() == mrCancel) return;
  SetFirstEqPosition(view, atom, ui::SpinEditValue(dlg.SpinEdit1, 2));
}

void SetFirstEqPosition(TSelvaneView& view, int atom, int op) {
  tvzd& v = vzdp[0];
  if (atom < 1 || atom > v.AtomCount || op < 1 || op > v.SymOpCount) return;
  // The position is read before ClearVzdSymmetry because its index depends on SymOpCount and the
  // generated atoms must still belong to the present operators.
  v.Xyz[atom] = vzdgen().GenFrac[PairIndex(v.SymOpCount, atom, op)];
  ClearVzdSymmetry(v);
  view.StructureChanged();
}

}  // namespace morvelan::selvane
