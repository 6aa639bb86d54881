// Opening structure files of every kind into slot 0, the open filter, ReOpen,
// the WIEN2k space-group check and the Save As commands.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <functional>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/open_save.h"
#include "suite/selvane/output_commands.h"
#include "suite/structure/size_mic_summary.h"
#include "suite/structure/tests/pcr_test_support.h"
#include "suite/selvane/tests/listing_test_support.h"
#include <QPushButton>
#include <QTimer>

#include "suite/structure/cif_writer.h"
#include "suite/structure/space_group_files.h"
#include "suite/selvane/axis_commands.h"
#include "suite/selvane/wien2k_save.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/ui/tests/ui_test_app.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/wien2k_struct.h"

namespace morvelan::selvane {
namespace {

class OpenSave : public test::ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    OpenState.reset();
    PcrState.reset();
    LapwParPath.clear();
  }
  void TearDown() override {
    OpenState.reset();
    PcrState.reset();
    LapwParPath.clear();
    ListingTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (root / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(root / name, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A monoclinic structure in slot 0, generated.
  tvzd& Monoclinic() {
    tvzd& v = Structure("P21/c", 5, 6, 7, 90, 100, 90);
    Atom(v, "Fe1", {0.1, 0.2, 0.3});
    Atom(v, "O1", {0.3, 0.1, 0.4});
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  static bool HasMessage(const std::string& text) {
    return MessageCollector.text.find(text) != std::string::npos;
  }
  test::RecordingView view;
};

TEST(OpenFilter, EveryKindInTableOrder) {
  EXPECT_EQ(StructureOpenFilter(),
            "All structure files|*.vze;*.pcr;*.sum;*.struct;*.cif;*.vaspin;*.m40;*.vzd;*.box;*.rpa;|"
            "NEX VZE files (.vze)|*.vze|Brovenix PCR (.pcr)|*.pcr|Brovenix SUM (.sum)|*.sum|"
            "Wien2k (.struct)|*.struct|CIF (.cif)|*.cif|VASP (.vaspin)|*.vaspin|Jana (.m40)|*.m40|"
            "NEX VZD files (.vzd)|*.vzd|DFTB (.box)|*.box|Brovenix RPA (.rpa)|*.rpa|");
}

// One small file per kind, written by the suite's writers or by hand, opens
// into slot 0 with its name, folder and control-file flag recorded.
TEST_F(OpenSave, EveryKindOpensIntoSlotZero) {
  tvzd& v = Monoclinic();
  ASSERT_TRUE(SaveVze(Path("a.vze"), v, -1));
  ASSERT_TRUE(SaveVzd(Path("a.vzd"), v, true));
  ASSERT_TRUE(SaveCif(Path("X.CIF"), v, -1));
  ASSERT_TRUE(SaveVasp(Path("a.vaspin"), v, vzdgen()));
  ASSERT_TRUE(SaveStruct(Path("a.struct"), v, vzdgen(), Options));
  ASSERT_TRUE(SavePcrMacro(Path("a.pcr"), v, 0));
  Write("a.box", "cell (A): 10 20 5\nSi1 1 2 0.5\nO1  5 10 2.5\n");
  Write("a.rpa", "PHAS only\nSPGR P 21/c\nNATM 1\nCELL 4 5 6 90 100 90\nSIGM 0 0 0 0 0 0\n"
                 "ATOM Mn1 0.1 0.2 0.3 0.3 1\nSIGM 0 0 0 0 0\n");
  Write("j.m50", "title\nncomp 1\ncell 5.1 6.2 7.3 90 95 90\nspgroup P21/c(0 0 0) 14\nlambda 1.54\n");
  Write("j.m40", "  1  0\na\nb\nc\nd\nC1  1  1  0.500000 0.100000 0.200000-0.300000\n0.010000\n");
  ClearMessages();
  const struct {
    const char* file;
    int atoms;
    bool fromPcr;
  } cases[] = {{"a.vze", 2, false},   {"a.vzd", 2, false}, {"X.CIF", 2, false}, {"a.vaspin", 8, false},
               {"a.struct", 2, false}, {"a.pcr", 2, true},  {"a.box", 2, false}, {"a.rpa", 1, false},
               {"j.m40", 1, false}};
  for (const auto& c : cases) {
    ClearVzd(vzdp[0]);
    OpenState.OpenedFromPcr = !c.fromPcr;
    std::string name = Path(c.file);
    const int status = OpenStructureFile(view, name, vzdp[0]);
    EXPECT_LT(status, 2) << c.file << "\n" << MessageCollector.text;
    EXPECT_EQ(vzdp[0].AtomCount, c.atoms) << c.file;
    EXPECT_EQ(vzdp[0].FileName.str(), Path(c.file)) << c.file;
    EXPECT_EQ(OpenState.LastStructureDir, root.string() + "/") << c.file;
    EXPECT_EQ(OpenState.OpenedFromPcr, c.fromPcr) << c.file;
  }
}

// A CIF without "_cell_formula_units_Z" gets its Z from the cell content
// (calcite: 6 CaCO3 in the cell), one that gives it keeps it.
TEST_F(OpenSave, CifWithoutZTakesItFromTheCellContent) {
  const std::string cell = "data_c\n_chemical_formula_sum 'C Ca O3'\n_cell_length_a 4.99\n_cell_length_b 4.99\n"
                           "_cell_length_c 17.0615\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
                           "_cell_angle_gamma 120\n_symmetry_space_group_name_H-M 'R -3 c H'\n";
  const std::string atoms = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                            "_atom_site_fract_y\n_atom_site_fract_z\nCa1 Ca 0 0 0\nC1 C 0 0 0.25\n"
                            "O1 O 0.2578 0 0.25\n";
  for (const auto& [z, expected] : {std::pair<std::string, double>{"", 6}, {"_cell_formula_units_Z 3\n", 3}}) {
    Write("c.cif", cell + z + atoms);
    ClearVzd(vzdp[0]);
    std::string name = Path("c.cif");
    ASSERT_LT(OpenStructureFile(view, name, vzdp[0]), 2) << MessageCollector.text;
    ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
    EXPECT_EQ(std::fabs(vzdp[0].FormulaUnits), expected) << z;
  }
}

TEST_F(OpenSave, UnknownKindAndMissingFile) {
  Write("j.m50", "title\n");
  std::string m50 = Path("j.m50");
  EXPECT_EQ(OpenStructureFile(view, m50, vzdp[0]), 2);
  EXPECT_EQ(MessageCollector.text, FormatText("Unknown file extension: %s", m50));
  ClearMessages();
  std::string missing = Path("missing.cif");
  vzdp[0].FileName = "kept.vze";
  EXPECT_EQ(OpenStructureFile(view, missing, vzdp[0]), 2);
  EXPECT_EQ(MessageCollector.text, missing + ": not found");
  EXPECT_EQ(view.status, missing + ": not found");
  EXPECT_EQ(vzdp[0].FileName.str(), "kept.vze");
  EXPECT_EQ(OpenState.LastStructureDir, "");
  // A damaged CIF: refused, the reason in the messages and the status.
  ClearMessages();
  Write("bad.cif", "data_b\n_cell_length_a ?\n_cell_length_b 5\n_cell_length_c 5\n"
                   "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                   "Fe1 0 0 0\n");
  std::string bad = Path("bad.cif");
  EXPECT_EQ(OpenStructureFile(view, bad, vzdp[0]), 2);
  EXPECT_EQ(MessageCollector.text, bad + ": line 2: _cell_length_a '?' cannot be read");
  EXPECT_EQ(view.status, MessageCollector.text);
}

// Whatever a reader says or leaves unsaid, a file that does not open is
// named in the status line and the messages, and the structure on the
// screen stays (an engine's rewritten control file opened as an empty window
// with no word).
TEST_F(OpenSave, AFileThatDoesNotOpenIsNamedAndTheShownStructureKept) {
  for (const char* file : {"garbage.pcr", "garbage.vze", "garbage.sum", "garbage.vzd", "garbage.struct"}) {
    SCOPED_TRACE(file);
    Monoclinic();
    vzdp[0].FileName = "shown.vze";
    Write(file, "these are no structure lines\n\n1 2 3\n");
    ClearMessages();
    std::string name = Path(file);
    if (OpenStructureFile(view, name, vzdp[0]) < 2) {
      // Read as a structure without atoms: said so.
      if (vzdp[0].AtomCount <= 0) {
        EXPECT_EQ(view.status, name + ": no atoms were read from it");
      }
      continue;
    }
    EXPECT_NE(MessageCollector.text.find(name), std::string::npos) << MessageCollector.text;
    EXPECT_NE(view.status.find(name), std::string::npos) << view.status;
    EXPECT_EQ(vzdp[0].AtomCount, 2);
    EXPECT_EQ(vzdp[0].FileName.str(), "shown.vze");
  }
}

TEST_F(OpenSave, LapwParBesideTheFileIsUsed) {
  tvzd& v = Monoclinic();
  std::filesystem::create_directories(root / "w");
  ASSERT_TRUE(SaveVze(Path("w/a.vze"), v, -1));
  ASSERT_TRUE(SaveVze(Path("b.vze"), v, -1));
  LapwParPath = "/elsewhere/LapwPar.ini";
  std::string b = Path("b.vze");
  ASSERT_LT(OpenStructureFile(view, b, vzdp[0]), 2);
  EXPECT_EQ(LapwParPath, "/elsewhere/LapwPar.ini");  // none beside b.vze: kept
  Write("w/LapwPar.ini", "[RMT]\n");
  std::string a = Path("w/a.vze");
  ASSERT_LT(OpenStructureFile(view, a, vzdp[0]), 2);
  EXPECT_EQ(LapwParPath, Path("w/LapwPar.ini"));
  EXPECT_EQ(OpenState.LastStructureDir, Path("w") + "/");
}

TEST_F(OpenSave, OpenThroughTheChooserAndReOpenDiscardsEdits) {
  tvzd& v = Monoclinic();
  ASSERT_TRUE(SaveVze(Path("a.vze"), v, -1));
  ClearVzd(vzdp[0]);
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  prompter.files.push_back({false, {}});
  OpenCommand(view);
  EXPECT_EQ(view.changes, 0);
  FileDialogResult chosen;
  chosen.files = {Path("a.vze")};
  prompter.files.push_back({true, chosen});
  OpenCommand(view);
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[1].request.filter, StructureOpenFilter());
  EXPECT_EQ(prompter.calls[1].request.filterIndex, 1);
  EXPECT_EQ(view.changes, 1);
  ASSERT_EQ(vzdp[0].AtomCount, 2);
  EXPECT_DOUBLE_EQ(vzdp[0].CellLen[0], 5);
  vzdp[0].CellLen[0] = 9;
  vzdp[0].AtomCount = 1;
  ReOpenCommand(view);
  EXPECT_EQ(view.changes, 2);
  EXPECT_DOUBLE_EQ(vzdp[0].CellLen[0], 5);
  EXPECT_EQ(vzdp[0].AtomCount, 2);
}

// The group of a WIEN2k file's operators is searched: found for a P21/c file,
// "not found" when an operator belongs to no listing (the operators stay).
TEST_F(OpenSave, Wien2kSpaceGroupCheck) {
  tvzd& v = Monoclinic();
  ASSERT_TRUE(SaveStruct(Path("a.struct"), v, vzdgen(), Options));
  std::string a = Path("a.struct");
  ASSERT_LT(OpenStructureFile(view, a, vzdp[0]), 2);
  ASSERT_GE(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[0], "a.struct");
  EXPECT_EQ(view.lines[1], "Checking STRUCT space group");
  EXPECT_EQ(view.lines[2], "Space group from symmetry matrices");
  EXPECT_EQ(view.status.rfind("P21/c => ", 0), 0u) << view.status;
  EXPECT_EQ(vzdp[0].GroupNumber, 14);

  // A translation of 0.3 along a in place of the screw axis's 0.5 along b.
  std::string text = Read(a);
  std::size_t at = text.find(" 0 1 0 0.5000000");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 16, " 0 1 0 0.3000000");
  Write("b.struct", text);
  view = test::RecordingView();
  std::string b = Path("b.struct");
  ASSERT_LT(OpenStructureFile(view, b, vzdp[0]), 2);
  const int ops = vzdp[0].SymOpCount;
  ASSERT_GE(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[2], "Space group from symmetry matrices not found");
  EXPECT_EQ(view.status, "Space group from symmetry matrices not found");
  EXPECT_EQ(ops, 4);
}

TEST_F(OpenSave, SaveAsWritesThroughTheChooser) {
  tvzd& v = Monoclinic();
  v.FileName = Path("orig.vze");
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  struct Case {
    void (*save)(TSelvaneView&);
    const char* file;
    const char* proposed;
    const char* filter;
  };
  const Case cases[] = {
      {SaveVzeAs, "s.vze", "orig.vze", "VZE files|*.vze|All files|*.*|"},
      {[](TSelvaneView& w) { SaveVzdAs(w, 1); }, "s1.vzd", "orig.vzd", "VZD files|*.vzd|All files|*.*|"},
      {[](TSelvaneView& w) { SaveVzdAs(w, 0); }, "s0.vzd", "orig.vzd", "VZD files|*.vzd|All files|*.*|"},
      {SaveCifAs, "s.cif", "orig.cif", "CIF files|*.cif|All files|*.*|"},
      {SaveVaspAs, "s.vaspin", "orig.vaspin", "VASP struct files|*.vaspin|All files|*.*|"},
  };
  for (const Case& c : cases) {
    prompter.calls.clear();
    FileDialogResult chosen;
    chosen.files = {Path(c.file)};
    prompter.files.push_back({true, chosen});
    c.save(view);
    ASSERT_EQ(prompter.calls.size(), 1u) << c.file;
    EXPECT_EQ(prompter.calls[0].request.fileName, Path(c.proposed));
    EXPECT_EQ(prompter.calls[0].request.filter, c.filter);
    EXPECT_TRUE(prompter.calls[0].request.overwritePrompt);
    EXPECT_EQ(view.status, FormatText("Saved as %s", Path(c.file)));
    std::string name = Path(c.file);
    ClearVzd(vzdp[1]);
    EXPECT_LT(OpenStructureFile(view, name, vzdp[1]), 2) << c.file;
  }
  // The two VZD modes write different occupancy columns.
  EXPECT_NE(Read(Path("s1.vzd")), Read(Path("s0.vzd")));
  // Cancelled: nothing written, no status.
  view.status.clear();
  prompter.files.push_back({false, {}});
  SaveCifAs(view);
  EXPECT_EQ(view.status, "");
  // No atoms: no chooser.
  prompter.calls.clear();
  vzdp[0].AtomCount = 0;
  SaveVzeAs(view);
  EXPECT_TRUE(prompter.calls.empty());
}

// The real Silicon.cif is in origin choice 1 (F d -3 m :1, Si at 0 0 0).
// Saved as CIF and opened again it is the same group with 8 Si a cell, in
// this program and in gemmi; without the origin in the file it came back in
// origin 2 with 16.
TEST_F(OpenSave, SiliconSavedAsCifReopensWithEightAtomsACell) {
  std::string real = std::string(MORVELAN_TESTDATA_DIR) + "/real/Silicon.cif";
  if (!std::filesystem::exists(real)) {
    if (std::getenv("CI")) FAIL() << real << " missing under CI";
    GTEST_SKIP() << real << " missing";
  }
  ASSERT_LT(OpenStructureFile(view, real, vzdp[0]), 2) << MessageCollector.text;
  view.StructureChanged();
  ASSERT_EQ(vzdp[0].AtomCount, 1);
  EXPECT_EQ(vzdp[0].SymFileName.str(), "Fd-3mS.spg");
  EXPECT_EQ(vzdp[0].Multiplicity[1], 8);
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  FileDialogResult chosen;
  chosen.files = {Path("si.cif")};
  prompter.files.push_back({true, chosen});
  SaveCifAs(view);
  std::string saved = Path("si.cif");
  ClearVzd(vzdp[0]);
  ASSERT_LT(OpenStructureFile(view, saved, vzdp[0]), 2) << MessageCollector.text;
  view.StructureChanged();
  ASSERT_EQ(vzdp[0].AtomCount, 1);
  EXPECT_EQ(vzdp[0].SymFileName.str(), "Fd-3mS.spg");
  EXPECT_EQ(vzdp[0].Multiplicity[1], 8);
  EXPECT_EQ(vzdp[0].SymOpCount, 192);

  const std::string script =
      std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/tests/fixtures/read_cif_groups_with_gemmi.py";
  int code = -1;
  ASSERT_EQ(StartProgram("/usr/bin/python3", {script, Path("gemmi.txt"), saved}, true, &code, nullptr), 0);
  if (code != 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed (scripts/deps/suite-structure.txt)";
  ASSERT_EQ(code, 0);
  EXPECT_EQ(Read(Path("gemmi.txt")), saved + " F_d_-3_m:1 same 8\n");
}

// A control file the engine has rewritten carries Z times the formula's
// mass in its ATZ column (NaCl 233.69, hematite 958.13): Z shown is the
// cell's content, unless the title gives it. The charges are those of the
// atoms' type codes (NA+1, CL-1), none where the code gives none (FE, O):
// no -4 for a C, no -2 guessed for an O.
TEST_F(OpenSave, ControlFileZIsTheCellContentAndChargesAreTheTypeCodes) {
  auto example = [](const std::string& file, const std::string& atz, const std::string& title) {
    std::string text = Read(std::string(MORVELAN_SOURCE_DIR) + "/examples/" + file);
    const size_t at = text.find("         0.000   0   5");
    EXPECT_NE(at, std::string::npos) << file;
    if (at != std::string::npos) text.replace(at, 14, std::string(14 - atz.size(), ' ') + atz);
    if (!title.empty()) text.replace(text.find(title + "\n!\n!Nat"), title.size(), title + " {ATZQQ=2.000}");
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    double z;
    std::vector<double> charges;
  } cases[] = {
      {"nacl.pcr", example("nacl/nacl.pcr", "233.690", ""), 4, {1, -1}},
      {"hematite.pcr", example("fe2o3-bvs/fe2o3_bvs.pcr", "958.130", ""), 6, {0, 0}},
      {"given.pcr", example("nacl/nacl.pcr", "233.690", "NaCl"), 2, {1, -1}},
  };
  for (const auto& c : cases) {
    Write(c.name, c.text);
    std::string name = Path(c.name);
    ASSERT_LT(OpenStructureFile(view, name, vzdp[0]), 2) << c.name << ": " << MessageCollector.text;
    view.StructureChanged();
    EXPECT_EQ(std::fabs(vzdp[0].FormulaUnits), c.z) << c.name;
    ASSERT_EQ(vzdp[0].AtomCount, static_cast<int>(c.charges.size())) << c.name;
    for (int i = 1; i <= vzdp[0].AtomCount; ++i)
      EXPECT_EQ(vzdp[0].Charge[i], c.charges[static_cast<size_t>(i - 1)]) << c.name << " atom " << i;
  }
}

// Every save command into a folder that is gone, or onto a name a folder
// has: the failure is named in the messages the command shows, the status
// does not say "saved", and nothing is left there, whole or half. The
// Wien2k struct and the two symmetry files read back as they are written.
TEST_F(OpenSave, ASaveThatCannotWriteIsNamedAndLeavesNothing) {
  tvzd& v = Structure("P1", 5, 6, 7);
  Atom(v, "Fe1", {0.1, 0.2, 0.3});
  Atom(v, "O1", {0.3, 0.1, 0.4});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  v.FileName = Path("orig.vze");
  struct Case {
    const char* file;
    std::function<void(TSelvaneView&)> save;
  };
  const std::vector<Case> cases = {
      {"s.vze", SaveVzeAs},
      {"s1.vzd", [](TSelvaneView& w) { SaveVzdAs(w, 1); }},
      {"s0.vzd", [](TSelvaneView& w) { SaveVzdAs(w, 0); }},
      {"s.cif", SaveCifAs},
      {"s.vaspin", SaveVaspAs},
      {"s.struct", SaveStructAs},
      {"s.sym", [](TSelvaneView& w) { SaveSymmetryFile(w, 1); }},
      {"s.structsym", [](TSelvaneView& w) { SaveSymmetryFile(w, 2); }},
  };
  std::filesystem::create_directories(root / "taken");
  auto entries = [this] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) names.insert(e.path().string());
    return names;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::create_directories(root / "taken" / c.file);
    for (const std::string& target : {Path(std::string("gone/") + c.file), Path(std::string("taken/") + c.file)}) {
      ScriptedPrompter prompter;
      PrompterScope scope(prompter);
      FileDialogResult chosen;
      chosen.files = {target};
      prompter.files.push_back({true, chosen});
      ClearMessages();
      view.status.clear();
      const std::set<std::string> before = entries();
      c.save(view);
      EXPECT_TRUE(HasMessage(target)) << target << ": " << MessageCollector.text;
      EXPECT_EQ(view.status.find("saved"), std::string::npos) << view.status;
      EXPECT_EQ(view.status.find("Saved"), std::string::npos) << view.status;
      EXPECT_EQ(entries(), before) << target;
    }
    ClearMessages();
  }
  // Written where it can be: the struct opens as a structure, the
  // symmetry file reads back with the structure's operators.
  for (const char* file : {"w.struct", "w.sym"}) {
    ScriptedPrompter prompter;
    PrompterScope scope(prompter);
    FileDialogResult chosen;
    chosen.files = {Path(file)};
    prompter.files.push_back({true, chosen});
    if (std::string(file) == "w.struct") {
      SaveStructAs(view);
      EXPECT_EQ(view.status, "Saved as " + Path(file));
      std::string name = Path(file);
      ClearVzd(vzdp[1]);
      EXPECT_LT(OpenStructureFile(view, name, vzdp[1]), 2);
      EXPECT_EQ(vzdp[1].AtomCount, 2);
    } else {
      SaveSymmetryFile(view, 1);
      EXPECT_EQ(view.status, "Symmetry matrix saved as " + Path(file));
      ClearVzd(vzdp[1]);
      EXPECT_EQ(ReadSymFile(Path(file), vzdp[1]), 0) << MessageCollector.text;
      EXPECT_EQ(vzdp[1].SymOpCount, vzdp[0].SymOpCount);
    }
  }
}

// A structure the control file cannot take is refused with the command that
// fixes it; otherwise the dialog saves and the status names the file.
TEST_F(OpenSave, SavePcrAsThroughTheDialog) {
  ui_test::App();
  tvzd& v = Monoclinic();
  v.FileName = Path("m.vze");
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  ui::TBrovUDlg dialog;
  const struct {
    char system;
    bool offOrigin;
    const char* message;
  } refused[] = {{'R', false, "Execute: Symmetry | Transform R"},
                 {'M', true, "Execute: Symmetry | Transform Off Origin"}};
  for (const auto& c : refused) {
    ClearMessages();
    v.CrystalSystem = c.system;
    v.InversionOffOrigin = c.offOrigin;
    SavePcrAs(view, dialog);
    EXPECT_NE(MessageCollector.text.find(c.message), std::string::npos) << MessageCollector.text;
    EXPECT_TRUE(prompter.calls.empty());
  }
  v.CrystalSystem = 'M';
  v.InversionOffOrigin = false;
  FileDialogResult chosen;
  chosen.files = {Path("saved.pcr")};
  prompter.files.push_back({true, chosen});
  // Save pressed once the dialog runs; a second timer ends a run it did not.
  auto saveThroughDialog = [this, &dialog] {
    QTimer::singleShot(50, &dialog, [&dialog] { dialog.BtnSave->click(); });
    QTimer::singleShot(5000, &dialog, [&dialog] {
      if (dialog.IsModalRunning()) dialog.CancelBtn->click();
    });
    SavePcrAs(view, dialog);
  };
  saveThroughDialog();
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].request.fileName, Path("m.pcr"));
  EXPECT_EQ(view.status, FormatText("Saved as %s", Path("saved.pcr")));
  EXPECT_TRUE(std::filesystem::exists(Path("saved.pcr")));
  // Into a folder that is gone: no "Saved as", the message (shown after the
  // command) names the file, nothing is made.
  view.status.clear();
  ClearMessages();
  chosen.files = {Path("gone/saved.pcr")};
  prompter.files.push_back({true, chosen});
  saveThroughDialog();
  EXPECT_EQ(view.status, "");
  EXPECT_NE(MessageCollector.text.find(Path("gone/saved.pcr")), std::string::npos) << MessageCollector.text;
  EXPECT_FALSE(std::filesystem::exists(Path("gone")));
  ClearMessages();
}

// A summary of one phase beside the control file: the .sum alone gives its
// refined values with their uncertainties; a .pcr takes them too only while
// "OpenSumAndPcr" is on (mode -1) and keeps its own values when it is off
// (mode 1). Either kind marks the structure as opened from a control file.
TEST_F(OpenSave, SummaryAndTheControlFileModeSwitch) {
  tvzd& v = Monoclinic();
  morvelan::test::PcrFileWriter w;
  w.Header(Path("m.pcr"), 1);
  w.Phase(Path("m.pcr"), 1, v);
  auto pad = [](std::string t, size_t n) { return t.append(n > t.size() ? n - t.size() : 0, ' '); };
  Write("m.sum", " => Number of atoms for phase:  1\n ==> RESULTS OF REFINEMENT:\n\n" +
                     pad(" => Phase No. 1", 17) + pad("Refined", 40) + "P 21/c\n"
                     " ==> ATOM PARAMETERS:\n\n"
                     "  Name      x     sx       y     sy       z     sz      B   sB   occ. socc.\n"
                     "  Fe1   0.11000( 12)  0.20000(  0)  0.30000(  0)  0.450(  23)  0.50000( 10)\n"
                     "  O1    0.31000( 15)  0.10000(  0)  0.40000(  0)  0.500(  34)  0.50000( 10)\n\n"
                     " => Overall tem. factor:   0.00000   0.00000\n => Cell parameters      :\n"
                     "        5.10000   0.00012\n        6.00000   0.00000\n        7.00000   0.00000\n"
                     "       90.00000   0.00000\n      100.00000   0.00000\n       90.00000   0.00000\n"
                     " => Phase:  1\n => Bragg R-factor:   3.1    Fract(%):  100.00(   0)\n");
  const struct {
    const char* file;
    bool sumAndPcr;
    double x, xEsd, a;
  } cases[] = {{"m.sum", false, 0.11, 0.00012, 5.1}, {"m.pcr", true, 0.11, 0.00012, 5.1},
               {"m.pcr", false, 0.1, 0, 5}};
  for (const auto& c : cases) {
    ClearVzd(vzdp[0]);
    Options.OpenSumAndPcr = c.sumAndPcr;
    OpenState.OpenedFromPcr = false;
    std::string name = Path(c.file);
    ASSERT_LT(OpenStructureFile(view, name, vzdp[0]), 2) << c.file << " " << MessageCollector.text;
    ASSERT_EQ(vzdp[0].AtomCount, 2) << c.file;
    EXPECT_NEAR(vzdp[0].Xyz[1][0], c.x, 1e-9) << c.file << " " << c.sumAndPcr;
    EXPECT_NEAR(vzdp[0].XyzEsd[1][0], c.xEsd, 1e-12) << c.file << " " << c.sumAndPcr;
    EXPECT_NEAR(vzdp[0].CellLen[0], c.a, 1e-9) << c.file << " " << c.sumAndPcr;
    EXPECT_TRUE(OpenState.OpenedFromPcr) << c.file;
  }
  Options.OpenSumAndPcr = true;
}

TEST_F(OpenSave, FractMicOnlyAfterAControlFileWithContinuationLines) {
  // A .vze: nothing.
  RockSalt();
  vzdp[0].Title = "Rock salt";
  vzdp[0].FormulaUnits = -4;
  ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
  ASSERT_TRUE(SaveVze(Path("x.vze"), vzdp[0], -1));
  test::RecordingView view;
  std::string name = Path("x.vze");
  ASSERT_LT(OpenStructureFile(view, name, vzdp[0]), 2);
  OutputFractMic(view);
  EXPECT_TRUE(view.lines.empty());
  EXPECT_EQ(view.begins, 0);
  // x.pcr with the grain size of phase 1 in x1.mic.
  RockSalt();
  vzdp[0].Title = "Rock salt";
  vzdp[0].FormulaUnits = -4;
  ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
  morvelan::test::PcrFileWriter w;
  w.Header(Path("x.pcr"), 1);
  w.Phase(Path("x.pcr"), 1, vzdp[0]);
  Write("x1.mic", " => Average apparent size (A) :   520.00 (  12.00)\n => Average maximum strain:  3.5\n");
  name = Path("x.pcr");
  ASSERT_LT(OpenStructureFile(view, name, vzdp[0]), 2);
  ASSERT_TRUE(OpenState.OpenedFromPcr);
  std::string summary;
  SizeMicSummary(Path("x.pcr"), summary);
  const size_t bar = summary.find('|');
  ASSERT_NE(bar, std::string::npos);
  view.lines.clear();
  OutputFractMic(view);
  ASSERT_EQ(view.lines.size(), 2u);
  EXPECT_EQ(view.lines[0], summary.substr(0, bar));
  EXPECT_EQ(view.lines[1], " -" + summary.substr(bar + 1, summary.find("\r\n") - bar - 1));
  EXPECT_NE(view.lines[1].find("Grain size(nm): 52"), std::string::npos);
}

}  // namespace
}  // namespace morvelan::selvane
