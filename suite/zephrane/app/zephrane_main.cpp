// The tight-binding program: foundation units, the Qt application with the
// suite's user-interface services, the main window and the loop.
#include <QApplication>

#include "suite/common/system_helpers.h"
#include "suite/ui/qt_services.h"
#include "suite/zephrane/brantel_form.h"

int main(int argc, char** argv) {
  morvelan::StartSuiteUnits();
  QApplication app(argc, argv);
  ui::InstallUiServices();  // also puts the C number rules back in force
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  zephrane::TFormBrantel& form = zephrane::FormBrantel();
  form.OnFirstPaint = [&form, args] { form.FormPaint(args); };
  form.show();
  int rc = app.exec();
  zephrane::DestroyZephraneForms();
  return rc;
}
