// The spin-Seebeck evaluation program: foundation units, the Qt application
// with the suite's user-interface services, the main window and the loop.
#include <QApplication>

#include "suite/common/system_helpers.h"
#include "suite/pelmora/pelmora_form.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  morvelan::StartSuiteUnits();
  QApplication app(argc, argv);
  ui::InstallUiServices();  // also puts the C number rules back in force
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  pelmora::TFormSSE form;
  form.OnFirstPaint = [&form, args] { form.FormPaint(args); };
  form.show();
  return app.exec();
}
