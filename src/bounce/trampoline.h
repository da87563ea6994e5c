// A pad that launches the landing character with its own power.
#pragma once

#include "platform/schema.h"

namespace sky {

class Trampoline : public Component {
 public:
  bool controllable = true;
  bool overridePower = false;
  float power = 20.0f;
  Ref<SceneObject> direction;

  bool Controllable() const { return controllable; }
  bool OverridePower() const { return overridePower; }
  float Power() const { return power; }
  SceneObject* Direction() const { return direction.Get(); }

  void OnRoundStart();

  void OnBegin() override;
  void OnDisabled() override;

  static void Describe(Schema<Trampoline>& s);

 private:
  bool listening_ = false;
};

}  // namespace sky
