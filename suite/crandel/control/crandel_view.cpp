// The view in force (crandel_view.h).
#include "suite/crandel/control/crandel_view.h"

namespace crandel {

namespace {
CrandelView silent_view;
CrandelView* current_view = nullptr;
}  // namespace

CrandelView& View() { return current_view ? *current_view : silent_view; }
void SetView(CrandelView* view) { current_view = view; }

}  // namespace crandel
