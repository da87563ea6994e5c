// A pick-up in the level: its trigger, visible part and collect effects.
#pragma once

#include <cstdint>

#include "util/custom_trigger.h"
#include "feedback/sfx_manager.h"
#include "platform/particles.h"
#include "platform/schema.h"

namespace sky {

class Collectible : public Component {
 public:
  // Its layer mask must accept the character.
  Ref<CustomTrigger> trigger;
  // Hidden when collected.
  Ref<SceneObject> visibleGO;
  Ref<ParticleEmitter> collectVFX;
  SFXManager::SFXClip collectSFX;
  int64_t vibrationOnCollect = 30;  // milliseconds

  // The pick-up effects; nothing once the round has ended. Derived
  // pick-ups run this first.
  virtual void Collect(Collider* other);

  void OnBegin() override;
  void OnDisabled() override;

  static void Describe(Schema<Collectible>& s);
  // The pick-up's fields, for the schemas of derived pick-ups too.
  template <class T>
  static void DescribeFields(Schema<T>& s) {
    s.Field("trigger", Member<T>(&Collectible::trigger));
    s.Field("visibleGO", Member<T>(&Collectible::visibleGO));
    s.Field("collectVFX", Member<T>(&Collectible::collectVFX));
    s.Field("collectSFX", Member<T>(&Collectible::collectSFX));
    s.Field("vibrationOnCollect", Member<T>(&Collectible::vibrationOnCollect));
  }

 protected:
  // Whether the round is over, so a late touch must count nothing.
  static bool RoundIsOver();

 private:
  template <class T, class V>
  static V T::*Member(V Collectible::*m) {
    return m;
  }
  void OnTriggerEntered(Collider* other) { Collect(other); }
  bool listening_ = false;
};

}  // namespace sky
