// list_has_more_values (see list_values.h).
#include "runtime/list_values.h"

#include <string>
#include <vector>

#include "runtime/format.h"

namespace rt {

bool list_has_more_values(std::string_view text, size_t n) {
  // Read one value more than the layout as texts, which take any value; the
  // last one changes only when the line holds it (a slash or a null leaves
  // it as it was).
  static const std::string unread(1, '\0');
  std::vector<std::string> values(n + 1, unread);
  return read_list_ios(text, values) == 0 && values.back() != unread;
}

}  // namespace rt
