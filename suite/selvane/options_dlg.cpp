// The options dialog: four pages of controls over the Options record.
#include "suite/selvane/options_dlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>
#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/selvane_settings.h"
#include "suite/selvane/selvane_state.h"
#include "suite/structure/structure_options.h"

namespace morvelan::selvane {

namespace {

// fromStdString reads the bytes as UTF-8, which the en dashes in the radio captions below depend
// on.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A number typed into an edit; 0 for text that is not a number.
double EditNumber(const QLineEdit* e) {
  // Zero lies outside the "v > 0" ranges tested in Proved, so unreadable text there leaves the
  // option as it was. The minimum distance is the exception: for it zero selects 0.01.
  double v = 0;
  if (!StrToRealOk(S(e->text()), v)) v = 0;
  return v;
}

}  // namespace

// The position in items becomes the button's id, and that id is the value stored in the options.
// Reordering the captions therefore changes the meaning of stored settings.
TRadioGroup::TRadioGroup(QWidget* parent, const std::string& name, const std::string& caption,
                         const std::vector<std::string>& items)
    : QGroupBox(Q(caption), parent), buttons_(new QButtonGroup(this)) {
  setObjectName(Q(name));
  auto* layout = new QVBoxLayout(this);
  for (size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(Q(items[i]), this);
    // The id is given explicitly, because a QButtonGroup left to choose would hand out negative
    // ids.
    buttons_->addButton(b, static_cast<int>(i));
    layout->addWidget(b);
  }
}

// An index without a button is ignored and the earlier choice stays.
void TRadioGroup::SetItemIndex(int i) {
  if (QAbstractButton* b = buttons_->button(i)) b->setChecked(true);
}

// The controls are built page by page first, then the signals are connected, and InicOpt sets
// ranges and the anode list last. The options themselves are not read here: Fill loads them each
// time the dialog is opened through Nastav.
TOptionsDlg::TOptionsDlg(QWidget* parent) : ui::TForm(parent, "OptionsDlg") {
  SetCaption("Options");
  // 693 x 620, or as high as the screen holds (an 800 x 600 screen).
  setFixedSize(ui::MinimumWithinScreen(this, QSize(693, 620)));
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  Layout()->addWidget(PageControl1, 1);
  // A page of one or two columns of titled groups: the groups stand
  // beside and below each other, none over another.
  auto page = [this](const char* title) {
    auto* w = new QWidget;
    PageControl1->addTab(w, title);
    return new QFormLayout(w);
  };
  // Both columns get the same stretch and so share the page width evenly. The caller ends each one
  // with addStretch, which keeps its groups at the top instead of spread over the height.
  auto columns = [this](const char* title) {
    auto* w = new QWidget;
    PageControl1->addTab(w, title);
    auto* row = new QHBoxLayout(w);
    auto* left = new QVBoxLayout, *right = new QVBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    return std::make_pair(left, right);
  };
  auto group = [this](QVBoxLayout* column, const char* title) {
    auto* g = new QGroupBox(title, this);
    column->addWidget(g);
    return new QFormLayout(g);
  };
  auto spin = [this](const char* name) { return new ui::TSpinEdit(this, name); };
  // The optional text is a starting value, needed by fields that Fill does not load, such as the
  // RMT limit "90".
  auto edit = [this](const char* name, const char* text = "") {
    auto* e = new QLineEdit(text, this);
    e->setObjectName(name);
    return e;
  };
  auto check = [this](const char* name, const char* caption) {
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(name);
    return c;
  };

  const auto [distLeft, distRight] = columns("Distances");
  QFormLayout* places = group(distLeft, " Decimal Places ");
  seDecimalDis = spin("seDecimalDis");
  seDecimalAng = spin("seDecimalAng");
  places->addRow("Distances:", seDecimalDis);
  places->addRow("Angles:", seDecimalAng);
  QFormLayout* limits = group(distLeft, " Bond Distances Limits [A] ");
  Edit1 = edit("Edit1");
  EditMinDist = edit("EditMinDist");
  limits->addRow("Maximum: ", Edit1);
  limits->addRow("Minimum: ", EditMinDist);
  QFormLayout* adjust = group(distLeft, " Limit adjust ");
  seHLimAdj = spin("seHLimAdj");
  seNLimAdj = spin("seNLimAdj");
  cbLimAdjOut = check("cbLimAdjOut", "detailed output");
  Label22 = new QLabel("LimFin", this);
  Label22->setObjectName("Label22");
  adjust->addRow("increase %:", seHLimAdj);
  adjust->addRow("repeat:", seNLimAdj);
  adjust->addRow(cbLimAdjOut, Label22);
  QFormLayout* type = group(distLeft, " Distances - type ");
  EditLimEqDist = edit("EditLimEqDist");
  cbVypisNdist = check("cbVypisNdist", "Output X=n Y=d");
  type->addRow("Step Y=d:", EditLimEqDist);
  type->addRow(cbVypisNdist);
  QFormLayout* rmt = group(distLeft, " Check RMT ");
  EditRMToutlim = edit("EditRMToutlim", "90");
  rmt->addRow("Output limit (%):", EditRMToutlim);
  distLeft->addStretch(1);
  // The captions stand in the order of the stored numbers: for AmongAtoms, 0 is all atoms and 1
  // only cation – anion.
  rgVzca = new TRadioGroup(this, "rgVzca", " Calculate distances ", {"Between all atoms", "Only cation – anion"});
  rgVzall = new TRadioGroup(this, "rgVzall", " Distances All ", {"All atoms", "Cations – anions", "Anions – cations"});
  rgVzout = new TRadioGroup(this, "rgVzout", " Output distances ",
                            {"Reduced", "Full", "Full + rel. xyz", "Full + abs. XYZ"});
  for (QWidget* w : {static_cast<QWidget*>(rgVzca), static_cast<QWidget*>(rgVzall), static_cast<QWidget*>(rgVzout)})
    distRight->addWidget(w);
  cbVzout23Dif = check("cbVzout23Dif", "XYZ - XYZo");
  cbSortDist = check("cbSortDist", "Sort distances");
  cbSingleCell = check("cbSingleCell", "Single cell only");
  for (QCheckBox* c : {cbVzout23Dif, cbSortDist, cbSingleCell}) distRight->addWidget(c);
  distRight->addStretch(1);

  const auto [filesLeft, filesRight] = columns("Files");
  cbOpenWienSym = check("cbOpenWienSym", "with Symmetry matrices");
  cbSaveWienSym = check("cbSaveWienSym", "with Symmetry matrices");
  cbSaveWienZ = check("cbSaveWienZ", "with Atom's Z");
  cbVzeDec = check("cbVzeDec", "Auto decimal places");
  cbVzeEsd = check("cbVzeEsd", "Save e.s.d.");
  CheckBox1 = check("CheckBox1", "Try open both PCR+SUM");
  group(filesLeft, " Open Wien2k ")->addRow(cbOpenWienSym);
  QFormLayout* saveWien = group(filesLeft, " Save Wien2k ");
  saveWien->addRow(cbSaveWienSym);
  saveWien->addRow(cbSaveWienZ);
  QFormLayout* vze = group(filesRight, " Save VZE, CIF ");
  vze->addRow(cbVzeDec);
  vze->addRow(cbVzeEsd);
  group(filesRight, " Open Brovenix ")->addRow(CheckBox1);
  filesLeft->addStretch(1);
  filesRight->addStretch(1);

  const auto [miscLeft, miscRight] = columns("Misc");
  SpinEditDeep = spin("SpinEditDeep");
  group(miscLeft, " Linear Absorption ")->addRow("% of Io:", SpinEditDeep);
  QFormLayout* subgroups = group(miscLeft, " Sub/Super-group ");
  EditSubgOrigin = edit("EditSubgOrigin");
  subgroups->addRow("1 / Shift origin:", EditSubgOrigin);
  SpinEditSubgDivide = spin("SpinEditSubgDivide");
  subgroups->addRow("Multiplicity divide:", SpinEditSubgDivide);
  Edit3 = edit("Edit3", "0");
  subgroups->addRow("Tolerance: ", Edit3);
  cbHledejSymBezInv = check("cbHledejSymBezInv", "Shift origin also with inversion");
  subgroups->addRow(cbHledejSymBezInv);
  cbCoordfull = check("cbCoordfull", "Full");
  group(miscLeft, " Output coordinations ")->addRow(cbCoordfull);
  Label8 = new QLabel(this);
  Label8->setObjectName("Label8");
  Label9 = new QLabel(this);
  Label9->setObjectName("Label9");
  group(miscLeft, " Form dimensions ")->addRow(Label8, Label9);
  QFormLayout* bvs = group(miscRight, " BVS ");
  Edit2 = edit("Edit2");
  bvs->addRow("Limit Distance: ", Edit2);
  cbBVSsearchVal = check("cbBVSsearchVal", "Test all valencies");
  bvs->addRow(cbBVSsearchVal);
  QFormLayout* pattern = group(miscRight, " Diffractogram ");
  // Stays empty until InicOpt adds the anode symbols, after the change signal has been connected.
  cbDifAnode = new QComboBox(this);
  cbDifAnode->setObjectName("cbDifAnode");
  pattern->addRow("Anode: ", cbDifAnode);
  // This starting text becomes the remembered own wavelength when the anode rule first greys the
  // field.
  EditLam = edit("EditLam", "2.0");
  pattern->addRow("lambda: ", EditLam);
  EditThs = edit("EditThs");
  EditThe = edit("EditThe");
  pattern->addRow("2theta range: ", EditThs);
  pattern->addRow("", EditThe);
  miscLeft->addStretch(1);
  miscRight->addStretch(1);

  QFormLayout* dec = page("Decimal");
  // The table holds the addresses of the member pointers, since the spins do not exist yet; the
  // loop creates each one and stores it through its address. Fill and Proved have matching tables,
  // so a new decimals field needs a row in all three.
  const std::pair<ui::TSpinEdit**, std::pair<const char*, const char*>> decs[] = {
      {&seDec_as, {"seDec_as", "Lattice parameters:"}},   {&seDec_au, {"seDec_au", "Lattice angles:"}},
      {&seDec_V, {"seDec_V", "Cell volume:"}},            {&seDec_xyz, {"seDec_xyz", "Atom coordinations:"}},
      {&seDec_biso, {"seDec_biso", "Biso:"}},             {&seDec_obs, {"seDec_obs", "Occupation:"}},
      {&seDec_cg, {"seDec_cg", "Charge, BVS:"}},          {&ssDecimalFormula, {"ssDecimalFormula", "Formula stoichiometry:"}}};
  for (const auto& d : decs) {
    *d.first = spin(d.second.first);
    dec->addRow(d.second.second, *d.first);
  }

  auto* buttons = new QHBoxLayout;
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  SaveBtn = new QPushButton("Save", this);
  SaveBtn->setObjectName("SaveBtn");
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(SaveBtn);
  Layout()->addLayout(buttons);
  // OK and Cancel just end the dialog with their result, and Nastav acts on it. Save has a handler
  // of its own because it asks a question first.
  BindModalButton(OKBtn, mrOk);
  BindModalButton(CancelBtn, mrCancel);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveClick(); });
  // This setting goes into the program state at the click and not through Proved, so it does not
  // wait for OK.
  connect(cbVypisNdist, &QCheckBox::toggled, this, [this](bool on) {
    SelvaneState.OutputNdist = on;  // read by the atom-type and type-type listings
    NastavEditLimEqDist();
  });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { ShowFinalLimit(); });
  // Read by the RMT check at its start.
  connect(EditRMToutlim, &QLineEdit::textChanged, this,
          [](const QString& text) { SelvaneState.RmtLimitText = text.toStdString(); });
  // The final limit depends on the maximum distance, the percentage and the repeat count, so a
  // change in any of the three edits recomputes the label while the user types.
  connect(seHLimAdj->Edit(), &QLineEdit::textChanged, this, [this] { ShowFinalLimit(); });
  connect(seNLimAdj->Edit(), &QLineEdit::textChanged, this, [this] { ShowFinalLimit(); });
  // The signal also comes when code changes the selection, so filling the list in InicOpt already
  // runs the rule.
  connect(cbDifAnode, &QComboBox::currentIndexChanged, this, [this] { ApplyAnodeRule(); });
  InicOpt();
}

// Must run after all controls exist and before Fill, so that the values are set into spins that
// already have their ranges.
void TOptionsDlg::InicOpt() {
  auto range = [](ui::TSpinEdit* s, int lo, int hi, int step = 1) {
    s->SetMinValue(lo);
    s->SetMaxValue(hi);
    s->SetIncrement(step);
  };
  range(seDecimalDis, 0, 6);
  range(seDecimalAng, 0, 4);
  range(seHLimAdj, 2, 20, 2);
  range(seNLimAdj, 0, 9);
  range(SpinEditDeep, 1, 99);
  range(SpinEditSubgDivide, 1, 192);
  for (ui::TSpinEdit* s : {seDec_as, seDec_au, seDec_V, seDec_xyz, seDec_biso, seDec_obs, seDec_cg}) range(s, 0, 9);
  range(ssDecimalFormula, 1, 6);
  cbDifAnode->clear();
  for (const std::string& a : AnodeSymbols()) cbDifAnode->addItem(Q(a));
  cbDifAnode->setCurrentText("Cu");
  // Called once more in case "Cu" was already current and no signal came. Repeating it is
  // harmless: with the field greyed, nothing is saved over the own wavelength.
  ApplyAnodeRule();
}

// Whether the field is enabled tells which kind of anode was chosen before, so it must be changed
// last. From "N" with 2.0 typed to "Cu", 2.0 is kept and the row's wavelength shown; back to "N",
// 2.0 returns. Between "N" and "X" the field stays enabled and its text is carried over.
void TOptionsDlg::ApplyAnodeRule() {
  std::string a = S(cbDifAnode->currentText());
  const bool own = a == "N" || a == "X";
  // The greyed field shows the chosen anode's K-alpha-1 wavelength (not a
  // stale number); the wavelength typed for "N" or "X" is kept for them.
  if (EditLam->isEnabled() && !own) ownLambda_ = S(EditLam->text());
  if (own && !EditLam->isEnabled()) EditLam->setText(Q(ownLambda_));
  if (!own)
    for (const AnodeRow& row : AnodeWavelengths.Rows)
      if (a == row.Symbol) EditLam->setText(Q(FormatText("%g", row.Alpha1)));
  EditLam->setEnabled(own);
}

// The step has a use only with the Y=d listing on, so its edit follows that check box.
void TOptionsDlg::NastavEditLimEqDist() { EditLimEqDist->setEnabled(cbVypisNdist->isChecked()); }

void TOptionsDlg::ShowFinalLimit() {
  // Both start at zero so that they have a value even when the text is not a number, as happens
  // while a spin's edit is being retyped.
  int percent = 0, repeat = 0;
  StrToIntOk(seHLimAdj->Text(), percent);
  StrToIntOk(seNLimAdj->Text(), repeat);
  repeat = std::clamp(repeat, 0, 9);  // the spin's range; a typed 1e9 must not loop forever
  Label22->setText(Q(FinalLimitText(EditNumber(Edit1), percent, repeat)));
}

// Copies the options into the controls, the reverse of Proved; a conversion changed in one has to
// be changed in the other.
void TOptionsDlg::Fill() {
  const TOptions& o = Options;
  seDecimalDis->SetValue(o.DecimalsDistances);
  seDecimalAng->SetValue(o.DecimalsAngles);
  Edit1->setText(Q(FormatText("%4.2f", o.LimitDistances)));
  EditMinDist->setText(Q(FormatText("%4.2f", o.MinDistance)));
  rgVzca->SetItemIndex(o.AmongAtoms);
  rgVzall->SetItemIndex(o.AtomsOutput);
  rgVzout->SetItemIndex(o.ReducedOutput);
  cbVzout23Dif->setChecked(o.FullOutputXyzDiff);
  // The option is a factor and the spin a percentage: 1.16 shows as 16. Rounding is needed because
  // (1.16 - 1) * 100 comes out just below 16 in binary and a plain cast would give 15.
  seHLimAdj->SetValue(static_cast<int>(std::lround((o.LimitAdjust - 1) * 100)));
  seNLimAdj->SetValue(o.LimitAdjustRepeat);
  cbLimAdjOut->setChecked(o.LimitAdjustDetailed);
  EditLimEqDist->setText(Q(GeneralText(o.StepYdist)));
  cbSortDist->setChecked(o.SortDistances == 1);
  cbSingleCell->setChecked(!o.AllCells);
  cbOpenWienSym->setChecked(o.WienOpenSymm);
  cbSaveWienSym->setChecked(o.WienSaveSymm);
  cbSaveWienZ->setChecked(o.WienSaveZ);
  // Minus one stands for automatic decimals; any other count leaves the box unticked.
  cbVzeDec->setChecked(o.VzeDecimals == -1);
  // The sense is inverted: the box is ticked for 0.
  cbVzeEsd->setChecked(o.VzeEsd == 0);
  CheckBox1->setChecked(o.OpenSumAndPcr);
  // Rounded for the same reason as the limit percentage: 0.29 * 100 falls just below 29.
  SpinEditDeep->SetValue(static_cast<int>(std::lround(o.AbsorptionFraction * 100)));
  EditSubgOrigin->setText(Q(std::to_string(o.SubgOriginDivisor)));
  SpinEditSubgDivide->SetValue(o.SubgMultDivide);
  cbHledejSymBezInv->setChecked(o.ShiftOriginWithInversion);
  cbCoordfull->setChecked(o.CoordinationsFull);
  Label8->setText(Q(FormatText("Height=%d", MainHeight)));
  Label9->setText(Q(FormatText("Width=%d", MainWidth)));
  Edit2->setText(Q(FormatText("%4.2f", o.LimitBvs)));
  cbBVSsearchVal->setChecked(o.TestAllValencies);
  // The range is edited in whole degrees, so 10.4 appears as 10.
  EditThs->setText(Q(std::to_string(std::lround(o.Dif2ThetaStart))));
  EditThe->setText(Q(std::to_string(std::lround(o.Dif2ThetaEnd))));
  const std::pair<ui::TSpinEdit*, int> decs[] = {
      {seDec_as, o.DecLattParameters}, {seDec_au, o.DecLattAngles}, {seDec_V, o.DecVolume},
      {seDec_xyz, o.DecCoordination},  {seDec_biso, o.DecBiso},     {seDec_obs, o.DecOccupation},
      {seDec_cg, o.DecCharge},         {ssDecimalFormula, o.DecFormula}};
  for (const auto& d : decs) d.first->SetValue(d.second);
  // Called directly, because Qt sends no change signal when a control is set to the value it
  // already has, and the greying and the label would then not be refreshed.
  NastavEditLimEqDist();
  ShowFinalLimit();
}

// Fill runs before each showing, so edits to the fields it loads do not survive a Cancel into the
// next opening. The options are written only for mrOk, and the result is passed on to the caller.
int TOptionsDlg::Nastav() {
  Fill();
  int result = ShowModal();
  if (result == mrOk) Proved();
  return result;
}

// Takes the controls into the options one by one. A number out of range is skipped without a
// message and its option keeps the old value, while the rest are still taken.
void TOptionsDlg::Proved() {
  TOptions& o = Options;
  o.DecimalsDistances = ui::SpinEditValue(seDecimalDis, o.DecimalsDistances);
  o.DecimalsAngles = ui::SpinEditValue(seDecimalAng, o.DecimalsAngles);
  double v = EditNumber(Edit1);
  // Both ends are excluded: 3.5 is accepted, while 0, 99 and text that is no number leave the
  // limit alone.
  if (v > 0 && v < 99) o.LimitDistances = v;
  v = EditNumber(EditMinDist);
  // Zero, an empty edit and unreadable text all give 0.01, so the minimum stays above zero. A
  // negative number or one from 99 up changes nothing.
  if (v == 0) o.MinDistance = 0.01;
  else if (v > 0 && v < 99) o.MinDistance = v;
  // A negative index means no button is chosen; the stored value then stays.
  if (rgVzca->ItemIndex() >= 0) o.AmongAtoms = rgVzca->ItemIndex();
  if (rgVzall->ItemIndex() >= 0) o.AtomsOutput = rgVzall->ItemIndex();
  if (rgVzout->ItemIndex() >= 0) o.ReducedOutput = rgVzout->ItemIndex();
  o.FullOutputXyzDiff = cbVzout23Dif->isChecked();
  int percent = ui::SpinEditValue(seHLimAdj, static_cast<int>(std::lround((o.LimitAdjust - 1) * 100)));
  // Dividing by 100.0 keeps the fraction: 16 gives 1.16, where an integer division would give 1.
  o.LimitAdjust = 1 + percent / 100.0;
  o.LimitAdjustRepeat = ui::SpinEditValue(seNLimAdj, o.LimitAdjustRepeat);
  o.LimitAdjustDetailed = cbLimAdjOut->isChecked();
  v = EditNumber(EditLimEqDist);
  if (v > 0 && v < 9) o.StepYdist = v;
  o.SortDistances = cbSortDist->isChecked() ? 1 : 2;
  o.AllCells = !cbSingleCell->isChecked();
  o.WienOpenSymm = cbOpenWienSym->isChecked();
  o.WienSaveSymm = cbSaveWienSym->isChecked();
  o.WienSaveZ = cbSaveWienZ->isChecked();
  o.VzeDecimals = cbVzeDec->isChecked() ? -1 : 1;
  o.VzeEsd = cbVzeEsd->isChecked() ? 0 : 100;
  SelvaneState.DifAnode = S(cbDifAnode->currentText());
  // A greyed field shows the anode's wavelength and not the user's, so the remembered own text is
  // stored instead. With "Cu" chosen and 2.0 typed earlier for "N", the state gets 2.0.
  SelvaneState.LambdaText = EditLam->isEnabled() ? S(EditLam->text()) : ownLambda_;
  o.OpenSumAndPcr = CheckBox1->isChecked();
  o.AbsorptionFraction = ui::SpinEditValue(SpinEditDeep, static_cast<int>(std::lround(o.AbsorptionFraction * 100))) / 100.0;
  int divisor = 0;
  // Whole numbers from 1 to 99 are taken; zero is refused along with text that is no integer.
  if (StrToIntOk(S(EditSubgOrigin->text()), divisor) && divisor > 0 && divisor < 100) o.SubgOriginDivisor = divisor;
  o.SubgMultDivide = ui::SpinEditValue(SpinEditSubgDivide, o.SubgMultDivide);
  double tol = 0;
  if (StrToRealOk(S(Edit3->text()), tol)) o.CoordTolerance = tol;
  o.ShiftOriginWithInversion = cbHledejSymBezInv->isChecked();
  o.CoordinationsFull = cbCoordfull->isChecked();
  v = EditNumber(Edit2);
  if (v > 0 && v < 99) o.LimitBvs = v;
  o.TestAllValencies = cbBVSsearchVal->isChecked();
  double lambda = 0;
  std::string text;
  AnodeLambda(lambda, text);
  double t = 0;
  // Each end of the range is tested by itself, so a bad start does not keep a good end from being
  // stored.
  if (StrToRealOk(S(EditThs->text()), t) && t > 0 && t < 180) o.Dif2ThetaStart = t;
  if (StrToRealOk(S(EditThe->text()), t) && t > 0 && t < 180) o.Dif2ThetaEnd = t;
  // This table holds the addresses of the options, where Fill's holds their values, because the
  // loop writes through them.
  const std::pair<ui::TSpinEdit*, int*> decs[] = {
      {seDec_as, &o.DecLattParameters}, {seDec_au, &o.DecLattAngles}, {seDec_V, &o.DecVolume},
      {seDec_xyz, &o.DecCoordination},  {seDec_biso, &o.DecBiso},     {seDec_obs, &o.DecOccupation},
      {seDec_cg, &o.DecCharge},         {ssDecimalFormula, &o.DecFormula}};
  for (const auto& d : decs) *d.second = ui::SpinEditValue(d.first, *d.second);
}

bool TOptionsDlg::AnodeLambda(double& lambda, std::string& text) {
  // The namespace must be named: inside the class, the plain name finds this two-argument member
  // and hides the free function.
  return selvane::AnodeLambda(S(cbDifAnode->currentText()), S(EditLam->text()), lambda, text);
}

void TOptionsDlg::SaveClick() {
  std::string question = FormatText("Accept and save in %s?", SaveSettingsPath());
  // Set before the question, so the dialog ends as accepted whatever the answer. With No, only the
  // writing of the settings file is skipped, as Nastav still calls Proved for mrOk.
  SetModalResult(mrOk);
  if (GetPrompter().MessageDlg(question, mtConfirmation, mbYesNo) != mrYes) return;
  // The options have to be up to date before SaveSettings runs, and Nastav's own call to Proved
  // comes only after the dialog has closed.
  Proved();
  SaveSettings();
}

}  // namespace morvelan::selvane
