// The text viewer: the window with the file of the command line.
#include <QApplication>

#include "suite/common/system_helpers.h"
#include "suite/tools/lumbrek/lumbrek_form.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  morvelan::StartSuiteUnits();
  QApplication app(argc, argv);
  ui::InstallUiServices();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  lumbrek::TFormLumbrek1 form;
  form.DoCreate();
  form.OnFirstPaint = [&form, args] { form.FormPaint(args); };
  form.show();
  return app.exec();
}
