// drossel: one engine control file for a list of structure files.
#include <QApplication>

#include "suite/batch/drossel/drossel_form.h"
#include "suite/common/system_helpers.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  morvelan::StartSuiteUnits();
  QApplication app(argc, argv);
  ui::InstallUiServices();
  drossel::TForm1 form;
  form.DoCreate();
  form.show();
  return app.exec();
}
