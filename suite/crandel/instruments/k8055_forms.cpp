// The board form and the refrigerator dialog (k8055_forms.h).
#include "suite/crandel/instruments/k8055_forms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "suite/crandel/instruments/k8055.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// Builds the widgets of the board form and the refrigerator dialog and ties them to the driver's
// plain state. A control's handler first copies what the user entered into K8055 or Refrigerator
// where the driver needs it, then calls the driver function, and in most cases ends with Refresh,
// which copies the state back into the widgets. On the board form refreshing_ is set during that
// copy, so that widget signals caused by the program do not reach the board as if the user had
// clicked. The two timers of the board form follow the same path.
QPushButton* push(QWidget* parent, const char* name, const char* caption, bool checkable = false) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setCheckable(checkable);
  return b;
}

}  // namespace

// Builds every control before the closing Refresh, which dereferences all of them. The signals are
// connected while the form is still being filled, so that first Refresh relies on refreshing_ to
// show the state without writing it to the board.
TFormK8055::TFormK8055(QWidget* parent) : ui::TForm(parent, "FormK8055") {
  SetCaption("K8055 USB Experiment Interface Board");
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  auto* address = new QGroupBox("Card Address", this);
  auto* al = new QHBoxLayout(address);
  SK5 = new QCheckBox("SK5", address);
  SK5->setObjectName("SK5");
  SK6 = new QCheckBox("SK6", address);
  SK6->setObjectName("SK6");
  Button3 = push(address, "Button3", "Connect");
  Label12 = new QLabel(address);
  Label12->setObjectName("Label12");
  for (QWidget* w : std::initializer_list<QWidget*>{SK5, SK6, Button3, Label12}) al->addWidget(w);
  grid->addWidget(address, 0, 0, 1, 2);

  auto* outputs = new QGroupBox("Digital Outputs", this);
  auto* ol = new QHBoxLayout(outputs);
  for (int n = 1; n <= 8; ++n) {
    auto* c = new QCheckBox(QString::number(n), outputs);
    // Object names continue after the five input boxes: output 1 is CheckBox6 and output 8 is
    // CheckBox13. The array is indexed by the output number itself, so element 0 stays null.
    c->setObjectName(QString("CheckBox%1").arg(n + 5));
    Outputs[static_cast<size_t>(n)] = c;
    ol->addWidget(c);
    // toggled also fires when setChecked changes a box, hence the test of refreshing_. Without it,
    // showing a changed output would send that output to the driver again.
    connect(c, &QCheckBox::toggled, this, [this, n](bool on) {
      if (!refreshing_) K8055OutputBoxClicked(n, on);
    });
  }
  grid->addWidget(outputs, 1, 0, 1, 2);
  auto* inputs = new QGroupBox("Digital Inputs", this);
  auto* il = new QHBoxLayout(inputs);
  for (int n = 1; n <= 5; ++n) {
    auto* c = new QCheckBox(QString::number(n), inputs);
    c->setObjectName(QString("CheckBox%1").arg(n));
    // The inputs are only shown: a disabled box ignores the mouse, yet Refresh can still tick it.
    c->setEnabled(false);
    Inputs[static_cast<size_t>(n)] = c;
    il->addWidget(c);
  }
  grid->addWidget(inputs, 2, 0, 1, 2);
  auto* analog = new QGroupBox("Analog", this);
  auto* anl = new QGridLayout(analog);
  for (int n = 1; n <= 2; ++n) {
    auto* t = new QSlider(Qt::Vertical, analog);
    t->setObjectName(QString("TrackBar%1").arg(n));
    t->setRange(0, 255);
    // The slider position runs against the output value (position = 255 - value). Inverted,
    // position 0 lies at the top and stands for 255, position 55 for 200, and position 255 at the
    // bottom for 0.
    t->setInvertedAppearance(true);  // top = 255
    TrackBars[static_cast<size_t>(n)] = t;
    SliderLabels[static_cast<size_t>(n)] = new QLabel(analog);
    AnalogLabels[static_cast<size_t>(n)] = new QLabel(analog);
    AnalogLabels[static_cast<size_t>(n)]->setObjectName(QString("LabelAD%1").arg(n));
    anl->addWidget(new QLabel(QString("DA%1").arg(n), analog), 0, n - 1);
    anl->addWidget(t, 1, n - 1);
    anl->addWidget(SliderLabels[static_cast<size_t>(n)], 2, n - 1);
    anl->addWidget(new QLabel(QString("AD%1").arg(n), analog), 3, n - 1);
    anl->addWidget(AnalogLabels[static_cast<size_t>(n)], 4, n - 1);
    // valueChanged comes from setValue as well as from the user. The early return stops Refresh
    // from writing to the board and from calling itself again through this handler.
    connect(t, &QSlider::valueChanged, this, [this, n](int position) {
      if (refreshing_) return;
      K8055SliderChanged(n, position);
      Refresh();
    });
  }
  grid->addWidget(analog, 3, 0);
  auto* counters = new QGroupBox("Counters", this);
  auto* cl = new QGridLayout(counters);
  Edit1 = new QLineEdit(counters);
  Edit1->setObjectName("Edit1");
  Edit2 = new QLineEdit(counters);
  Edit2->setObjectName("Edit2");
  cl->addWidget(new QLabel("Counter1", counters), 0, 0);
  cl->addWidget(Edit1, 0, 1);
  cl->addWidget(new QLabel("Counter2", counters), 1, 0);
  cl->addWidget(Edit2, 1, 1);
  Button2 = push(counters, "Button2", "Reset");
  Button1 = push(counters, "Button1", "Reset");
  cl->addWidget(Button2, 0, 2);
  cl->addWidget(Button1, 1, 2);
  static const char* const debounce[] = {"0ms", "2ms", "10ms", "1000ms"};
  for (int c = 1; c <= 2; ++c) {
    auto* group = new QGroupBox("Debounce Time", counters);
    group->setObjectName(QString("RadioGroup%1").arg(c));
    auto* gl = new QVBoxLayout(group);
    for (int i = 0; i < 4; ++i) {
      // Radio buttons exclude each other within one parent, so giving each counter its own group
      // box keeps the two choices independent.
      auto* r = new QRadioButton(debounce[i], group);
      r->setObjectName(QString("RadioGroup%1_%2").arg(c).arg(i));
      Debounce[static_cast<size_t>(c)][static_cast<size_t>(i)] = r;
      gl->addWidget(r);
      // clicked is emitted for a user's choice but not for setChecked, so this handler needs no
      // test of refreshing_. It also runs once per choice, where toggled would report both the
      // button left and the button chosen.
      connect(r, &QRadioButton::clicked, this, [this, c, i] {
        K8055DebounceClick(c, i);
        Refresh();
      });
    }
    cl->addWidget(group, 2, c - 1);
  }
  grid->addWidget(counters, 3, 1);
  auto* test = new QGroupBox(" Test Digital", this);
  test->setObjectName("GroupTestDigital");
  auto* tl = new QGridLayout(test);
  SpinEdit1 = new ui::TSpinEdit(test, "SpinEdit1");
  // The range is one byte with a bit per output, bit 0 being output 1: 5 stands for outputs 1 and
  // 3, 255 for all eight.
  SpinEdit1->SetMinValue(0);
  SpinEdit1->SetMaxValue(255);
  Button9 = push(test, "Button9", "Set");
  Button13 = push(test, "Button13", "Read");
  // Outputs are numbered 1..8 (inputs 1..5); the board has no channel 0.
  SpinEdit2 = new ui::TSpinEdit(test, "SpinEdit2");
  SpinEdit2->SetMinValue(1);
  SpinEdit2->SetMaxValue(8);
  Button10 = push(test, "Button10", "Set");
  Button11 = push(test, "Button11", "Clear");
  Button12 = push(test, "Button12", "Read");
  // Refresh does not touch the two spin edits, so they take their starting values from the state
  // here.
  SpinEdit1->SetValue(K8055.TestByte);
  SpinEdit2->SetValue(K8055.TestChannel);
  Label1 = new QLabel(test);
  Label1->setObjectName("Label1");
  tl->addWidget(SpinEdit1, 0, 0);
  tl->addWidget(Button9, 0, 1);
  tl->addWidget(Button13, 0, 2);
  tl->addWidget(SpinEdit2, 1, 0);
  tl->addWidget(Button10, 1, 1);
  tl->addWidget(Button11, 1, 2);
  tl->addWidget(Button12, 1, 3);
  tl->addWidget(Label1, 1, 4);
  grid->addWidget(test, 4, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  Button4 = push(this, "Button4", "Set All Digital");
  Button6 = push(this, "Button6", "Clear All Digital");
  Button5 = push(this, "Button5", "Set All Analog");
  Button7 = push(this, "Button7", "Clear All Analog");
  // The two checkable buttons act as the switches of Timer1 and Timer2: down means running.
  SpeedButton1 = push(this, "SpeedButton1", "Timer", true);
  SpeedButton2 = push(this, "SpeedButton2", "Output Test", true);
  Button8 = push(this, "Button8", "Exit");
  for (QWidget* w : std::initializer_list<QWidget*>{Button4, Button6, Button5, Button7, SpeedButton1, SpeedButton2, Button8})
    buttons->addWidget(w);
  Layout()->addLayout(buttons);

  // The address boxes have no handler of their own; their ticks enter the state only here. They
  // must be copied before the connect call, and before Refresh, which sets both boxes from the
  // state again.
  connect(Button3, &QPushButton::clicked, this, [this] {
    K8055.SK5 = SK5->isChecked();
    K8055.SK6 = SK6->isChecked();
    K8055Connect(-1);
    Refresh();
  });
  // The comma operator runs the driver call first and Refresh second, so the boxes show the state
  // after the call. The changes Refresh makes to the output boxes are held back from the board by
  // refreshing_.
  connect(Button4, &QPushButton::clicked, this, [this] { K8055SetAllDigitalClick(), Refresh(); });
  connect(Button6, &QPushButton::clicked, this, [this] { K8055ClearAllDigitalClick(), Refresh(); });
  connect(Button5, &QPushButton::clicked, this, [this] { K8055SetAllAnalogClick(), Refresh(); });
  connect(Button7, &QPushButton::clicked, this, [this] { K8055ClearAllAnalogClick(), Refresh(); });
  connect(Button8, &QPushButton::clicked, this, [this] { close(); });
  // Button2 belongs to counter 1 and Button1 to counter 2. Neither handler refreshes, so the edits
  // keep their text until something else calls Refresh.
  connect(Button2, &QPushButton::clicked, this, [] { K8055ResetCounterClick(1); });
  connect(Button1, &QPushButton::clicked, this, [] { K8055ResetCounterClick(2); });
  // The driver function takes no argument and works from K8055.TestByte, so the edit's value has
  // to be stored first.
  connect(Button9, &QPushButton::clicked, this, [this] {
    K8055.TestByte = SpinEdit1->Value();
    K8055TestWriteByteClick();
    Refresh();
  });
  // The edits keep what the user typed through the timer's refreshes; only
  // "Read" writes into SpinEdit1.
  connect(Button13, &QPushButton::clicked, this, [this] {
    K8055TestReadByteClick();
    SpinEdit1->SetValue(K8055.TestByte);
    Refresh();
  });
  // Shared by the three channel buttons: it stores the chosen channel before the driver function
  // runs. The connections below capture this lambda by value, because the local variable is gone
  // once the constructor returns.
  auto channel = [this](void (*click)()) {
    K8055.TestChannel = SpinEdit2->Value();
    click();
    Refresh();
  };
  connect(Button10, &QPushButton::clicked, this, [channel] { channel(K8055TestSetChannelClick); });
  connect(Button11, &QPushButton::clicked, this, [channel] { channel(K8055TestClearChannelClick); });
  connect(Button12, &QPushButton::clicked, this, [channel] { channel(K8055TestReadChannelClick); });
  Timer1.SetInterval(100);
  Timer1.OnTimer = [this] {
    // The timer is off while its own handler runs, so a tick that falls due during the read cannot
    // start a second read inside the first.
    Timer1.SetEnabled(false);
    K8055Timer1Read();
    Refresh();
    Timer1.SetEnabled(true);
  };
  Timer2.SetInterval(50);
  // Each step changes the output boxes through the state. Refresh then shows the light moving,
  // without the boxes sending the same outputs a second time.
  Timer2.OnTimer = [this] {
    K8055RunningLightStep();
    Refresh();
  };
  // toggled follows setChecked as well as the mouse, so releasing a button from code stops its
  // timer too. The close handler below depends on this.
  connect(SpeedButton1, &QPushButton::toggled, this, [this](bool down) { Timer1.SetEnabled(down); });
  connect(SpeedButton2, &QPushButton::toggled, this, [this](bool down) { Timer2.SetEnabled(down); });
  OnFirstPaint = [this] { SpeedButton1->setChecked(false); };
  // Releasing both buttons stops the polling and the running light, so neither goes on working the
  // board behind a closed form.
  OnClose = [this] {
    SpeedButton1->setChecked(false);
    SpeedButton2->setChecked(false);
  };
  Refresh();
}

// Copies state to widgets in one direction and makes no driver call. refreshing_ must stay set for
// the whole copy, since the output boxes and sliders signal each change as it is made.
void TFormK8055::Refresh() {
  refreshing_ = true;
  SK5->setChecked(K8055.SK5);
  SK6->setChecked(K8055.SK6);
  Label12->setText(ui::Q(K8055.Label12));
  for (int n = 1; n <= 8; ++n) Outputs[static_cast<size_t>(n)]->setChecked(K8055.OutputBoxes[static_cast<size_t>(n)]);
  for (int n = 1; n <= 5; ++n) Inputs[static_cast<size_t>(n)]->setChecked(K8055.InputBoxes[static_cast<size_t>(n)]);
  for (size_t n = 1; n <= 2; ++n) {
    TrackBars[n]->setValue(K8055.Sliders[n]);
    SliderLabels[n]->setText(ui::Q(K8055.SliderLabels[n]));
    AnalogLabels[n]->setText(ui::Q(K8055.AnalogLabels[n]));
  }
  Edit1->setText(ui::Q(K8055.Counters[1]));
  Edit2->setText(ui::Q(K8055.Counters[2]));
  // The clamp keeps the array index valid: -1 would show "0ms" and 7 would show "1000ms". Checking
  // one button releases the others of its group, so nothing has to be cleared first.
  for (size_t c = 1; c <= 2; ++c) Debounce[c][static_cast<size_t>(std::clamp(K8055.DebounceIndex[c], 0, 3))]->setChecked(true);
  Label1->setText(ui::Q(K8055.Label1));
  refreshing_ = false;
}

// CheckBox1 takes its tick from RefrNeverOn here, once; Refresh leaves it alone, unlike the labels
// and the button states.
TRefrDlg::TRefrDlg(QWidget* parent) : ui::TForm(parent, "RefrDlg") {
  SetStayOnTop(true);
  auto* group = new QGroupBox(" Refrigerator ", this);
  group->setObjectName("GroupRefrigerator");
  auto* gl = new QGridLayout(group);
  CheckBox1 = new QCheckBox("        NEVER SWITCH ON", group);
  CheckBox1->setObjectName("CheckBox1");
  LabelMode = new QLabel(group);
  Label3 = new QLabel(group);
  Label3->setObjectName("Label3");
  Label4 = new QLabel(group);
  Label4->setObjectName("Label4");
  LabelCoolMag = new QLabel(group);
  LabelCoolMag->setObjectName("LabelCoolMag");
  Button4 = push(group, "Button4", "ON");
  Button5 = push(group, "Button5", "OFF");
  Button1 = push(group, "Button1", "Read");
  CancelBtn = push(this, "CancelBtn", "Cancel");
  gl->addWidget(CheckBox1, 0, 0, 1, 3);
  gl->addWidget(LabelMode, 1, 0, 1, 3);
  gl->addWidget(Button4, 2, 0);
  gl->addWidget(Button5, 2, 1);
  gl->addWidget(Button1, 2, 2);
  gl->addWidget(Label3, 3, 0, 1, 3);
  gl->addWidget(Label4, 4, 0, 1, 3);
  gl->addWidget(LabelCoolMag, 5, 0, 1, 3);
  Layout()->addWidget(group);
  Layout()->addWidget(CancelBtn);
  CheckBox1->setChecked(Refrigerator.RefrNeverOn);
  // Qt has already flipped the box when clicked arrives, so on is the new tick. It goes into
  // NeverOnBox before RefrApplyNeverOn runs, and Refresh then shows the resulting mode and button
  // states.
  connect(CheckBox1, &QCheckBox::clicked, this, [this](bool on) {
    Refrigerator.NeverOnBox = on;
    RefrApplyNeverOn();
    Refresh();
  });
  connect(Button4, &QPushButton::clicked, this, [this] { RefrButtonOnClick(), Refresh(); });
  connect(Button5, &QPushButton::clicked, this, [this] { RefrButtonOffClick(), Refresh(); });
  connect(Button1, &QPushButton::clicked, this, [this] { RefrButtonReadClick(), Refresh(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  Refresh();
}

// No guard is needed here as on the board form: captions, label texts and enabling do not trigger
// the handlers connected above.
void TRefrDlg::Refresh() {
  SetCaption(Refrigerator.Caption);
  LabelMode->setText(ui::Q(Refrigerator.ModeText));
  Label3->setText(ui::Q(Refrigerator.Label3));
  Label4->setText(ui::Q(Refrigerator.Label4));
  // ON, OFF and Read are enabled and disabled together. The NEVER SWITCH ON box and Cancel stay
  // usable, so the user can still lift the block or leave.
  for (QPushButton* b : {Button4, Button5, Button1}) b->setEnabled(Refrigerator.ButtonsEnabled);
}

}  // namespace crandel
