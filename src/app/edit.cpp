// `skyhoop edit`: level-editor commands on a scene file.
#include <fmt/format.h>

#include "app/options.h"

namespace sky::app {

int RunEdit(const RunOptions&, const EditOptions& options) {
  fmt::print(stderr, "edit {}: level-editor commands are not available in this build\n", options.command);
  return 2;
}

}  // namespace sky::app
