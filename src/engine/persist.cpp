// Copying the page's save folder to the browser's storage.
#include "engine/persist.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace sky {

void PersistSaveFiles() {
#ifdef __EMSCRIPTEN__
  // The page's script (web/pre.js) owns the sync: it queues a second copy
  // when one is still running, so the last flush always lands.
  EM_ASM(if (Module.skyhoopPersist) Module.skyhoopPersist(););
#endif
}

}  // namespace sky
