// The persistent root: cloned from the "GlobalManager" template before the
// first scene loads and kept for the whole run.
#pragma once

#include "platform/ref.h"
#include "platform/schema.h"

namespace sky {

class GlobalManager : public Component {
 public:
  static inline Ref<GlobalManager> Instance;

  // Clones the persistent template; runs once, before the first scene.
  static void SpawnGlobalManager();

  void OnWake() override;

  static void Describe(Schema<GlobalManager>&) {}
};

}  // namespace sky
