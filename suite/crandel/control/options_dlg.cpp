// The options dialog (options_dlg.h).
#include "suite/crandel/control/options_dlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/qchartu.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {
// Filter text in the usual form for file dialogs: the words shown to the user, a bar, then the
// pattern that picks the files.
const char* const Ini_Filter = "INI file (*.ini)|*.ini";
}  // namespace

// Works on a copy, so the key itself stays usable as a control's object name. Only underscores
// change: "Fast_ramp[K/min]" becomes "Fast ramp[K/min]", and the unit in brackets stays.
std::string KeyCaption(const std::string& key) {
  std::string s = key;
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

std::string KeyBoxCaption(const std::string& key) { return KeyCaption(key) + ":"; }

// The form is the button's parent and so deletes it; the row only places it. The component name is
// what findChild looks for. No click handler is connected here, that is left to the caller.
QPushButton* AddNamedButton(QWidget* form, QBoxLayout* row, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, form);
  b->setObjectName(name);
  row->addWidget(b);
  return b;
}

void AttachChartPopup(ui::TChart* chart) {
  // The handler is stored in the chart it points to, so the captured pointer is not used after the
  // chart is gone. ActiveChart is set before the menu opens because ChartPopup is given only a
  // screen position and not the chart.
  chart->OnDblClick = [chart](int x, int y) {
    ui::ActiveChart = chart;
    const QPoint at = chart->mapToGlobal(QPoint(x, y));
    ui::ChartPopup(at.x(), at.y());
  };
}

void ScrollWhenLargerThanScreen(ui::TForm* form) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!form || !screen) return;
  // The frame the window manager will add: a title bar and borders.
  const QSize room = screen->availableGeometry().size() - QSize(12, 40);
  // Applies the style and its fonts first, so that the sizes measured below are the ones the form
  // will really have.
  form->ensurePolished();
  QVBoxLayout* outer = form->Layout();
  // In each direction the larger of what the layout needs and the minimum set on the form itself.
  const QSize least = outer->totalMinimumSize().expandedTo(form->minimumSize());
  // A form that fits in both directions is left as it is. With a work area of 1280 x 720 the room
  // is 1268 x 680: a form needing 900 x 700 fits in width but not in height, so it is wrapped.
  if (least.width() <= room.width() && least.height() <= room.height()) return;
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
  auto* inner = new QWidget;
  inner->setObjectName(form->objectName() + "Contents");
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(outer->contentsMargins());
  column->setSpacing(outer->spacing());
  while (outer->count() > 0) {
    // The stretch belongs to the position in the layout, so it is read before takeAt removes the
    // item and the next one moves up to index 0.
    const int stretch = outer->stretch(0);
    QLayoutItem* item = outer->takeAt(0);
    if (QWidget* w = item->widget()) {
      // addWidget makes a new layout item and moves the widget under the new contents. The old
      // item is then only an empty holder and is deleted; deleting it does not delete the widget.
      column->addWidget(w, stretch, item->alignment());
      delete item;
    } else if (QLayout* l = item->layout()) {
      // A nested layout is its own item, so it must not be deleted here. addLayout accepts only a
      // layout without a parent, hence the parent is cleared first.
      l->setParent(nullptr);
      column->addLayout(l, stretch);
    } else {
      // What is neither widget nor layout, such as a spacer, is handed over whole; the new column
      // owns it from here.
      column->addItem(item);
    }
  }
  auto* scroll = new QScrollArea(form);
  scroll->setObjectName(form->objectName() + "Scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the contents grow with the window, so scroll bars appear only when the window is smaller
  // than the contents' minimum.
  scroll->setWidgetResizable(true);
  scroll->setWidget(inner);
  // The margins were copied to the inner column above; keeping them here as well would indent the
  // contents twice.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // The contents keep their width beside the scroll bar where the screen
  // has the room.
  const int wide = least.width() + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll) + 4;
  scroll->setMinimumWidth(std::min(wide, room.width()));
  // The old minimum could be larger than the screen and would then stop the resize below from
  // shrinking the form. It is only ever lowered here.
  form->setMinimumSize(std::min(form->minimumWidth(), room.width()), std::min(form->minimumHeight(), room.height()));
  // First cut to the room, then raised to what the contents need, again no further than the room.
  // With room 1268 x 680, a least size of 900 x 700 and a scroll bar of 16, wide is 920; a form of
  // 800 x 700 becomes 800 x 680 and then 920 x 680.
  form->resize(form->size().boundedTo(room).expandedTo(
      QSize(std::min(wide, room.width()), std::min(least.height(), room.height()))));
}

// Takes the form's single OnKeyDown slot, so a handler set there earlier is replaced. Outside a
// reading the key does nothing here.
void StopReadingOnEscape(ui::TForm* form) {
  form->OnKeyDown = [](int& key, unsigned) {
    if (key == Qt::Key_Escape && Program_State.ReadingOn) StopReading();
  };
}

// The row is appended to the form's layout as it stands, so call this after the other contents are
// added or the buttons end up above them. The order of the make calls is the order from left to
// right. The buttons come back unconnected.
SettingsButtons AddSettingsButtons(ui::TForm* form) {
  auto* buttons = new QHBoxLayout;
  form->Layout()->addLayout(buttons);
  auto make = [&](const char* name, const char* caption) { return AddNamedButton(form, buttons, name, caption); };
  SettingsButtons b{};
  b.Open = make("ButtonOpen", "Open");
  b.Save = make("ButtonSave", "Save");
  b.SaveAs = make("ButtonSaveAs", "Save As");
  b.Apply = make("ButtonApply", "Apply");
  b.OK = make("ButtonOK", "OK");
  b.Cancel = make("ButtonCancel", "Cancel");
  return b;
}

// One flag switches between the two uses: saving asks before overwriting and allows a new name,
// opening demands an existing file.
morvelan::FileDialogRequest IniFileRequest(bool save) {
  morvelan::FileDialogRequest r;
  r.title = save ? "Save As" : "Open";
  r.filter = Ini_Filter;
  r.initialDir = morvelan::MorvIni.MorvIniDir;
  r.defaultExt = "ini";
  r.overwritePrompt = save;
  r.fileMustExist = !save;
  return r;
}

namespace {

std::string text_of(const QLineEdit* e) { return ui::S(e->text()); }
// A folder's box is as wide as its path (up to 600 px; a longer path shows
// its start, and whole as the box's hint), so the dialog opens with the
// path readable instead of its last characters only.
void ShowWholePath(QLineEdit* e, const std::string& path) {
  const QString text = ui::Q(path);
  e->setText(text);
  QStyleOptionFrame frame;
  frame.initFrom(e);
  const QMargins m = e->textMargins();
  const int text_width = e->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 6;  // 2 px each side, the caret
  // The style adds its own frame and padding to the text width, which gives the width the whole
  // box needs.
  const int need = e->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(text_width, 0), e).width();
  // Never narrower than the box's normal size hint, unless that passes 600. A path needing 380
  // with a hint of 140 gives 380; one needing 750 gives 600.
  e->setMinimumWidth(std::min(600, std::max(need, e->sizeHint().width())));
  // setText leaves the cursor at the end, which would scroll a long path to its last characters.
  e->setCursorPosition(0);
  e->setToolTip(text);
}
void set_real(QLineEdit* e, double v) { e->setText(ui::Q(morvelan::GeneralText(v))); }
void set_int(QLineEdit* e, int v) { e->setText(QString::number(v)); }
// A box that does not parse keeps the setting.
void take_real(const QLineEdit* e, double& setting) {
  double v = 0;
  if (morvelan::StrToRealOk(text_of(e), v)) setting = v;
}
void take_int(const QLineEdit* e, int& setting) {
  int v = 0;
  if (morvelan::StrToIntOk(text_of(e), v)) setting = v;
}


}  // namespace

// Builds the controls, with each key serving as object name and, unless a caption is given, as
// label. OptionsToDialog and OptionsFromDialog find the controls again by that key, so a key
// changed here must be changed there too. Most values arrive only when the dialog is shown. The
// cell type is read once, so it must be settled before the dialog is created.
TOptionsDlg::TOptionsDlg(QWidget* parent) : ui::TForm(parent, "OptionsDlg") {
  SetCaption("Options");
  SetStayOnTop(true);
  grid_ = new QGridLayout;
  Layout()->addLayout(grid_);
  const CrandelState& st = Program_State;

  QGroupBox* dirs = group("Directory", 0, 0);
  box(dirs, "Data_directory");
  box(dirs, "Parameters_directory");
  QGroupBox* seebeck = group("Seebeck", 1, 0);
  spin(seebeck, "Repeat_Gradient", 1, 9);
  box(seebeck, "Minimal_Gradient[K]");
  check(seebeck, "deltaV_measured_by_NanoVoltMeter");
  check(seebeck, "Max_heating_current_depends_on_T");
  check(seebeck, "Measure_with_heater_first");
  // Hidden, but it still exists: both transfer methods look it up without a null check, and the
  // stored setting passes through the dialog unchanged.
  check(seebeck, "Adjust_Seebeck_Temperature")->hide();
  check(seebeck, "Repeat_point_if_Range_changes");
  QGroupBox* magnet = group("CryoMagnet", 2, 0);
  box(magnet, "Critical temperature[K]");
  QGroupBox* refrigerator = group("Refrigerator", 3, 0);
  check(refrigerator, "Switch_OFF_during_measurement");
  box(refrigerator, "Critical_Magnetic_Field[T]");

  QGroupBox* bands = group("2-point resistivity", 0, 1);
  GridBands = new ui::TStringGrid(bands, "GridBands");
  GridBands->SetColCount(5);
  // One heading row and four bands. Row k of the grid stands for ResBands[k], k from 1 to 4, in
  // both transfer methods.
  GridBands->SetRowCount(5);
  GridBands->SetFixedRows(1);
  GridBands->SetFixedCols(0);
  GridBands->SetEditable(true);
  GridBands->SetRowTexts(0, {"From", "To", "Range", "NPLC", "NTRIG"});
  const int widths[5] = {72, 72, 40, 40, 40};
  for (int c = 0; c < 5; ++c) GridBands->SetColWidth(c, widths[c]);
  // The cast holds because group() gives every box a QFormLayout.
  static_cast<QFormLayout*>(bands->layout())->addRow(GridBands);
  QGroupBox* program = group("Temperature_Program", 1, 1);
  box(program, "Measurement_temperature_Minimum[K]");
  box(program, "Measurement_temperature_Maximum[K]");
  box(program, "Measurement_step_Maximum[K]");
  box(program, "Minimum_time_between[sec]");
  box(program, "Fast_ramp[K/min]");
  box(program, "Fast_Ramp_Diff_Temp[K]");
  QGroupBox* diffusivity = group("Diffusivity", 2, 1);
  check(diffusivity, "Diffusivity_First_Enabled");
  box(diffusivity, "DiffusSlow_Tau_Limit");
  box(diffusivity, "Tau_Limit_to_calculate");
  spin(diffusivity, "Diffusivity_Fast_Cumulation", 1, 99);
  box(diffusivity, "Diffusivity_Fast_NTRIG");
  box(diffusivity, "Diffusivity_Fast_NPLC");
  LabelFastDuration = new QLabel(diffusivity);
  LabelFastDuration->setObjectName("LabelFastDuration");
  static_cast<QFormLayout*>(diffusivity->layout())->addRow(LabelFastDuration);
  box(diffusivity, "Diffusivity_First_NTRIG");
  box(diffusivity, "Diffusivity_First_NPLC");
  LabelFirstDuration = new QLabel(diffusivity);
  LabelFirstDuration->setObjectName("LabelFirstDuration");
  static_cast<QFormLayout*>(diffusivity->layout())->addRow(LabelFirstDuration);
  QGroupBox* advanced = group("Advanced", 3, 1);
  // The key keeps its spelling "measuread" (settings files store it); the
  // caption is spelled right. The diffusivity files lie in a subfolder of
  // the data folder, written with this system's separator.
  check(advanced, "Save_all_measuread_values", "Save all measured values (file.mertep)");
  // Gives "Save diffusivity (Diffusivity_Data/file.diffus*)".
  check(advanced, "Save_diffusivity",
        morvelan::FormatText("%s (%s/file.diffus*)", KeyCaption("Save_diffusivity"), "Diffusivity_Data"));
  check(advanced, "Calibrate LakeShore sensors", "Calibrate LakeShore sensors")->hide();
  check(advanced, "Diode Voltage", "Diode Voltage");
  check(advanced, "Tabs = Treg", "Tabs = Treg");
  group("Send data by e-mail", 4, 0)->hide();

  const SettingsButtons b = AddSettingsButtons(this);
  ButtonOpen = b.Open, ButtonSave = b.Save, ButtonSaveAs = b.SaveAs;
  ButtonApply = b.Apply, ButtonOK = b.OK, ButtonCancel = b.Cancel;
  // OK is Apply followed by closing. Neither calls SaveOptions; the file is written through Save
  // and Save As.
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    OptionsFromDialog();
    close();
  });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { OptionsFromDialog(); });
  // Closes without taking the boxes over. What Apply has already taken stays in force, and edits
  // left in the boxes are overwritten by OnShow the next time.
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonSaveAs, &QPushButton::clicked, this, [this] { ButtonSaveAsClick(); });
  connect(ButtonOpen, &QPushButton::clicked, this, [this] { ButtonOpenClick(); });
  // The toggled signal comes only on a change of state, so OnShow sets the enabled state once more
  // for the case that nothing changed.
  connect(Check("Calibrate LakeShore sensors"), &QCheckBox::toggled, this,
          [this](bool on) { Check("Diode Voltage")->setEnabled(on); });
  // An edited "To" becomes the next band's "From".
  connect(GridBands->model(), &QAbstractItemModel::dataChanged, this, [this] {
    // FillResBandFrom writes into this same grid, and its writes can raise dataChanged again. The
    // flag ends that second round at once; without it the handler could keep calling itself.
    if (filling_) return;
    filling_ = true;
    FillResBandFrom();
    filling_ = false;
  });
  for (const char* key : {"Diffusivity_Fast_NTRIG", "Diffusivity_Fast_NPLC", "Diffusivity_First_NTRIG", "Diffusivity_First_NPLC"})
    connect(Box(key), &QLineEdit::textChanged, this, [this] { UpdateDurations(); });

  // By cell type.
  QCheckBox* delta_v = Check("deltaV_measured_by_NanoVoltMeter");
  delta_v->setChecked(Settings.deltaV_measured_by_NanoVoltMeter);
  // Can be changed on the LT bulk cell only. On the HT bulk cell it is not shown at all, on other
  // cells it is visible but greyed.
  delta_v->setEnabled(st.CellType == Cell_LT_Bulk);
  delta_v->setVisible(st.CellType != Cell_HT_Bulk);
  if (st.CellType == Cell_HT_Bulk || st.CellType == Cell_LT_SSE) {
    for (const char* key : {"Diffusivity_First_Enabled", "Max_heating_current_depends_on_T"}) {
      Check(key)->setChecked(false);
      Check(key)->setEnabled(false);
    }
  }
  // The groups are hidden or disabled rather than left out, so that Box, Spin and Check still find
  // their controls for every cell type.
  if (st.CellType == Cell_HT_Bulk) {
    refrigerator->hide();
    magnet->hide();
  }
  if (st.CellType == Cell_LT_SSE) {
    diffusivity->setEnabled(false);
    seebeck->setEnabled(false);
  }
  // Each showing refills the controls from the current settings, so edits that were never applied
  // do not survive closing and reopening.
  OnShow = [this] {
    OptionsToDialog();
    Check("Diode Voltage")->setEnabled(Check("Calibrate LakeShore sensors")->isChecked());
  };
}

// The title doubles as object name, which is how Group() finds the box. The form layout set here
// is what box, spin, check and the constructor add their rows to.
QGroupBox* TOptionsDlg::group(const std::string& title, int row, int column) {
  auto* g = new QGroupBox(ui::Q(title), this);
  g->setObjectName(ui::Q(title));
  g->setLayout(new QFormLayout);
  grid_->addWidget(g, row, column);
  return g;
}

QLineEdit* TOptionsDlg::box(QGroupBox* g, const std::string& key) {
  auto* e = new QLineEdit(g);
  e->setObjectName(ui::Q(key));
  static_cast<QFormLayout*>(g->layout())->addRow(ui::Q(KeyBoxCaption(key)), e);
  return e;
}

// The limits hold for what the user enters in the control; the key is passed as its name, for
// Spin() to find.
ui::TSpinEdit* TOptionsDlg::spin(QGroupBox* g, const std::string& key, int min, int max) {
  auto* e = new ui::TSpinEdit(g, key);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  static_cast<QFormLayout*>(g->layout())->addRow(ui::Q(KeyBoxCaption(key)), e);
  return e;
}

// Without a caption the key is made readable and used. With one, only the visible text differs;
// the control is still found by its key.
QCheckBox* TOptionsDlg::check(QGroupBox* g, const std::string& key, const std::string& caption) {
  auto* c = new QCheckBox(ui::Q(caption.empty() ? KeyCaption(key) : caption), g);
  c->setObjectName(ui::Q(key));
  static_cast<QFormLayout*>(g->layout())->addRow(c);
  return c;
}

// findChild searches the whole tree below the dialog, by type and name. The look-ups therefore
// still work after ScrollWhenLargerThanScreen has moved the controls into a scroll area. A
// misspelt key gives nullptr, which the callers in this class do not test for.
QLineEdit* TOptionsDlg::Box(const std::string& key) const { return findChild<QLineEdit*>(ui::Q(key)); }
ui::TSpinEdit* TOptionsDlg::Spin(const std::string& key) const { return findChild<ui::TSpinEdit*>(ui::Q(key)); }
QCheckBox* TOptionsDlg::Check(const std::string& key) const { return findChild<QCheckBox*>(ui::Q(key)); }
QGroupBox* TOptionsDlg::Group(const std::string& title) const { return findChild<QGroupBox*>(ui::Q(title)); }

// Overwrites everything shown with the settings in memory, including edits not yet applied. The
// two folders come from Program_State, the rest from Settings.
void TOptionsDlg::OptionsToDialog() {
  const CrandelSettings_Type& s = Settings;
  const CrandelState& st = Program_State;
  for (auto [key, folder] : {std::pair{"Data_directory", &st.DataDirectory},
                             std::pair{"Parameters_directory", &st.ParametersFolder}})
    ShowWholePath(Box(key), *folder);
  Spin("Repeat_Gradient")->SetValue(s.Repeat_Gradient);
  set_real(Box("Minimal_Gradient[K]"), s.Minimal_Gradient);
  set_real(Box("Critical temperature[K]"), s.Critical_Temperature);
  for (int k = 1; k <= 4; ++k) {
    const ResBand& b = s.ResBands[static_cast<size_t>(k)];
    // The "From" cell is left empty because lower limits are not stored; FillResBandFrom derives
    // them once all four upper limits are in place.
    GridBands->SetRowTexts(k, {"", morvelan::FormatText("%9.3e", b.UpperOhm), std::to_string(b.Range),
                               morvelan::GeneralText(b.Nplc), std::to_string(b.Ntrig)});
  }
  FillResBandFrom();
  set_real(Box("Fast_ramp[K/min]"), s.Fast_ramp);
  set_real(Box("Fast_Ramp_Diff_Temp[K]"), s.Fast_Ramp_Diff_Temp);
  set_real(Box("Minimum_time_between[sec]"), s.Minimum_time_between);
  set_real(Box("Measurement_temperature_Minimum[K]"), s.Measurement_temperature_Minimum);
  set_real(Box("Measurement_temperature_Maximum[K]"), s.Measurement_temperature_Maximum);
  set_real(Box("Measurement_step_Maximum[K]"), s.Measurement_step_Maximum);
  Check("Measure_with_heater_first")->setChecked(s.Measure_with_heater_first);
  Check("Adjust_Seebeck_Temperature")->setChecked(s.Adjust_Seebeck_Temperature);
  Check("Repeat_point_if_Range_changes")->setChecked(s.Repeat_point_if_Range_changes);
  Check("Switch_OFF_during_measurement")->setChecked(s.Switch_OFF_during_measurement);
  set_real(Box("Critical_Magnetic_Field[T]"), s.Critical_Magnetic_Field);
  Check("Diffusivity_First_Enabled")->setChecked(s.Diffusivity_First_Enabled);
  set_real(Box("DiffusSlow_Tau_Limit"), s.DiffusSlow_Tau_Limit);
  set_real(Box("Tau_Limit_to_calculate"), s.Tau_Limit_to_calculate);
  Spin("Diffusivity_Fast_Cumulation")->SetValue(s.Diffusivity_Fast_Cumulation);
  set_int(Box("Diffusivity_Fast_NTRIG"), s.Diffusivity_Fast_NTRIG);
  set_int(Box("Diffusivity_Fast_NPLC"), s.Diffusivity_Fast_NPLC);
  set_int(Box("Diffusivity_First_NTRIG"), s.Diffusivity_First_NTRIG);
  set_int(Box("Diffusivity_First_NPLC"), s.Diffusivity_First_NPLC);
  Check("Save_all_measuread_values")->setChecked(s.Save_all_measuread_values);
  Check("Save_diffusivity")->setChecked(s.Save_diffusivity);
  Check("deltaV_measured_by_NanoVoltMeter")->setChecked(s.deltaV_measured_by_NanoVoltMeter);
  Check("Max_heating_current_depends_on_T")->setChecked(s.Max_heating_current_depends_on_T);
  Check("Calibrate LakeShore sensors")->setChecked(s.CalibrateLakeShore);
  Check("Diode Voltage")->setChecked(s.DiodeVoltage);
  Check("Tabs = Treg")->setChecked(s.TabsEqualsTreg);
  // Called directly because setText emits no textChanged when the text stays the same, and the
  // labels would then not be refreshed.
  UpdateDurations();
  if (st.CellType != Cell_HT_Bulk) ShowCoolMagLabel();
}

// Takes the boxes over one by one. An entry that is refused keeps its old setting without a
// message and without holding up the others; the refused text stays visible until OptionsToDialog
// runs again. The folders are taken as typed.
void TOptionsDlg::OptionsFromDialog() {
  CrandelSettings_Type& s = Settings;
  CrandelState& st = Program_State;
  st.DataDirectory = text_of(Box("Data_directory"));
  st.ParametersFolder = text_of(Box("Parameters_directory"));
  s.Repeat_Gradient = ui::SpinEditValue(Spin("Repeat_Gradient"), s.Repeat_Gradient);
  take_real(Box("Minimal_Gradient[K]"), s.Minimal_Gradient);
  double v = 0;
  // Accepted only above 2: "4.2" is stored, while "2", "1.5" or text that is no number leaves the
  // former temperature.
  if (morvelan::StrToRealOk(text_of(Box("Critical temperature[K]")), v) && v > 2) s.Critical_Temperature = v;
  for (int k = 1; k <= 4; ++k) {
    ResBand& b = s.ResBands[static_cast<size_t>(k)];
    int n = 0;
    // Cells are addressed by column first, then row. Every column is judged alone, so a row can be
    // taken in part: with "1000" in "To" and "9" in "Range", the upper limit changes and the range
    // stays. "From" is not read, since it follows from the band above.
    if (morvelan::StrToRealOk(GridBands->Cells[1][k], v) && v >= 1 && v <= 1e12) b.UpperOhm = v;
    if (morvelan::StrToIntOk(GridBands->Cells[2][k], n) && n >= 1 && n <= 5) b.Range = n;
    if (morvelan::StrToIntOk(GridBands->Cells[3][k], n) && n >= 1 && n <= 10) b.Nplc = n;
    if (morvelan::StrToIntOk(GridBands->Cells[4][k], n) && n >= 2 && n <= 800) b.Ntrig = n;
    // Copied even when the range entry was refused, so that the two tables agree after every call.
    s.TwoPointRanges[static_cast<size_t>(k)] = b.Range;
  }
  take_real(Box("Fast_ramp[K/min]"), s.Fast_ramp);
  take_real(Box("Fast_Ramp_Diff_Temp[K]"), s.Fast_Ramp_Diff_Temp);
  take_real(Box("Minimum_time_between[sec]"), s.Minimum_time_between);  // any real, 0 too
  take_real(Box("Measurement_temperature_Minimum[K]"), s.Measurement_temperature_Minimum);
  take_real(Box("Measurement_temperature_Maximum[K]"), s.Measurement_temperature_Maximum);
  take_real(Box("Measurement_step_Maximum[K]"), s.Measurement_step_Maximum);
  s.Measure_with_heater_first = Check("Measure_with_heater_first")->isChecked();
  s.Adjust_Seebeck_Temperature = Check("Adjust_Seebeck_Temperature")->isChecked();
  s.Repeat_point_if_Range_changes = Check("Repeat_point_if_Range_changes")->isChecked();
  s.Switch_OFF_during_measurement = Check("Switch_OFF_during_measurement")->isChecked();
  // The result is kept because it is needed twice: here for the value, and at the end to decide
  // whether the label is shown anew.
  const bool field_taken = morvelan::StrToRealOk(text_of(Box("Critical_Magnetic_Field[T]")), v);
  // The sign is dropped, so "-3" is stored as 3.
  if (field_taken) s.Critical_Magnetic_Field = std::fabs(v);
  s.Diffusivity_First_Enabled = Check("Diffusivity_First_Enabled")->isChecked();
  take_real(Box("DiffusSlow_Tau_Limit"), s.DiffusSlow_Tau_Limit);
  take_real(Box("Tau_Limit_to_calculate"), s.Tau_Limit_to_calculate);
  s.Diffusivity_Fast_Cumulation = ui::SpinEditValue(Spin("Diffusivity_Fast_Cumulation"), s.Diffusivity_Fast_Cumulation);
  take_int(Box("Diffusivity_Fast_NTRIG"), s.Diffusivity_Fast_NTRIG);
  take_int(Box("Diffusivity_Fast_NPLC"), s.Diffusivity_Fast_NPLC);
  take_int(Box("Diffusivity_First_NTRIG"), s.Diffusivity_First_NTRIG);
  take_int(Box("Diffusivity_First_NPLC"), s.Diffusivity_First_NPLC);
  s.Save_all_measuread_values = Check("Save_all_measuread_values")->isChecked();
  s.Save_diffusivity = Check("Save_diffusivity")->isChecked();
  s.deltaV_measured_by_NanoVoltMeter = Check("deltaV_measured_by_NanoVoltMeter")->isChecked();
  s.Max_heating_current_depends_on_T = Check("Max_heating_current_depends_on_T")->isChecked();
  s.CalibrateLakeShore = Check("Calibrate LakeShore sensors")->isChecked();
  s.DiodeVoltage = Check("Diode Voltage")->isChecked();
  s.TabsEqualsTreg = Check("Tabs = Treg")->isChecked();
  // Comes after the boxes are stored: it takes no arguments and can work only from the settings as
  // they are now.
  UpdateSeebeckVoltageChannel();
  if (field_taken && st.CellType != Cell_HT_Bulk) ShowCoolMagLabel();
  View().ToolBtnCalibVisible(s.CalibrateLakeShore);
}

// Makes the bands join without gaps. Upper limits 100, 1000, 10000 and 100000 give the lower
// limits 0, 100, 1000 and 10000. The fourth upper limit has no band after it, so the loop ends at
// 3.
void TOptionsDlg::FillResBandFrom() {
  GridBands->Cells[0][1] = std::string("0");
  for (int k = 1; k <= 3; ++k) GridBands->Cells[0][k + 1] = std::string(GridBands->Cells[1][k]);
}

void TOptionsDlg::UpdateDurations() {
  const auto& reading_time = Program_State.Hooks.MultKeitReadingTime;
  auto duration = [&](const char* ntrig_key, const char* nplc_key) {
    int ntrig = 0, nplc = 0;
    // Order matters: the hook may be unset and is tested first, and the numbers are parsed before
    // their ranges are checked. Anything missing or outside 2 to 800 and 1 to 10, also a
    // half-typed number, shows "xxx" and the hook is not called.
    if (!reading_time || !morvelan::StrToIntOk(text_of(Box(ntrig_key)), ntrig) ||
        !morvelan::StrToIntOk(text_of(Box(nplc_key)), nplc) || ntrig < 2 || ntrig > 800 || nplc < 1 || nplc > 10)
      return std::string("xxx");
    // The hook's result is divided by 1000 to give seconds: 2500 is shown as 2.5s.
    return morvelan::FormatText("%3.1fs", reading_time(ntrig, nplc) / 1000.0);
  };
  LabelFastDuration->setText(ui::Q(duration("Diffusivity_Fast_NTRIG", "Diffusivity_Fast_NPLC")));
  LabelFirstDuration->setText(ui::Q(duration("Diffusivity_First_NTRIG", "Diffusivity_First_NPLC")));
}

// Settings are loaded first and the controls refilled from them, so edits not yet applied are
// lost. The file is the one named in Settings.OptionsFile, which callers must set beforehand.
void TOptionsDlg::ReloadOptions() {
  LoadOptions(Settings.OptionsFile);
  OptionsToDialog();
  SetCaption(Settings.Caption.empty() ? "Options" : Settings.Caption);
}

// Takes the boxes over before writing, so the file holds what the dialog shows and saving also
// applies it. Returns what SaveOptions reports.
bool TOptionsDlg::SaveOptionsToFile() {
  OptionsFromDialog();
  const bool ok = SaveOptions(Settings.OptionsFile);
  SetCaption(Settings.Caption);
  return ok;
}

void TOptionsDlg::ButtonSaveClick() {
  const int answer = morvelan::GetPrompter().MessageDlg(
      morvelan::FormatText("Save Ini File: %s", Settings.OptionsFile), morvelan::mtConfirmation, morvelan::mbYesNo);
  // Any answer but Yes leaves the file and the settings in memory untouched.
  if (answer == morvelan::mrYes) SaveOptionsToFile();
}

void TOptionsDlg::ButtonSaveAsClick() {
  morvelan::FileDialogResult result;
  // A cancelled dialog or an empty list ends here, before front() is used, which needs at least
  // one entry.
  if (!morvelan::GetPrompter().SaveFileDialog(IniFileRequest(true), result) || result.files.empty()) return;
  // The chosen file becomes the current settings file, so a later Save goes there too.
  Settings.OptionsFile = result.files.front();
  SaveOptionsToFile();
}

void TOptionsDlg::ButtonOpenClick() {
  morvelan::FileDialogResult result;
  if (!morvelan::GetPrompter().OpenFileDialog(IniFileRequest(false), result) || result.files.empty()) return;
  // Must be set before ReloadOptions, which reads the file by this name.
  Settings.OptionsFile = result.files.front();
  ReloadOptions();
}

}  // namespace crandel
