// ShakeSource and ShakeListener: their descriptions and emitting impulses.
#include "engine/cameras/camera_system.h"


namespace sky {

// Turns a source's own settings into one camera-shake impulse per call: the strength is scaled by
// the amplitude and passed with duration and frequency to the camera system.
SKY_COMPONENT(ShakeSource)
SKY_COMPONENT(ShakeListener)

void ShakeSource::Describe(Schema<ShakeSource>& s) {
  s.Field("amplitude", &ShakeSource::amplitude).NonNegative();
  s.Field("duration", &ShakeSource::duration).Positive();
  s.Field("frequency", &ShakeSource::frequency).Positive();
  s.Field("defaultStrength", &ShakeSource::defaultStrength);
  // The two overloads share a C++ name, so each cast picks one for its own schema name.
  s.Method("Emit", static_cast<void (ShakeSource::*)()>(&ShakeSource::Emit));
  s.Method("EmitStrength", static_cast<void (ShakeSource::*)(float)>(&ShakeSource::Emit));
}

void ShakeSource::Emit() { Emit(defaultStrength); }

void ShakeSource::Emit(float strength) {
  CameraSystem::Get().AddImpulse(strength * amplitude, duration, frequency);
}

void ShakeListener::Describe(Schema<ShakeListener>& s) {
  s.Field("gain", &ShakeListener::gain).NonNegative();
}

}  // namespace sky
