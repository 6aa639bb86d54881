// The measurement program Crandel: the suite's units, the Qt application
// with the user-interface services, and the main window, which connects the
// cell's instruments (the simulators unless QGPIB.ini names the hardware)
// at its first paint.
#include <QApplication>

#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/crandel/control/main_form.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  morvelan::StartSuiteUnits();
  morvelan::InitMorvIni();
  ui::InstallUiServices();
  std::vector<std::string> arguments;
  for (int k = 1; k < argc; ++k) arguments.emplace_back(argv[k]);
  int status = 0;
  {
    crandel::TSebForm1 form(arguments, true);
    if (form.ClosedAtStart) return 1;  // the bus hardware could not be started
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    form.showMaximized();
    status = app.exec();
  }
  ui::UninstallUiServices();
  return status;
}
