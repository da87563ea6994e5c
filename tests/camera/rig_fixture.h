// The rendering camera with its brain and a camera rig over it, built the
// way a level builds them, for tests of the rig and of what drives it.
#pragma once

#include "camera/camera_rig.h"
#include "platform/cameras.h"
#include "platform/render.h"
#include "platform/world.h"

namespace sky {

struct RenderingCamera {
  ViewCamera* lens = nullptr;
  CameraBrain* brain = nullptr;
};

inline RenderingCamera AddRenderingCamera(World& world) {
  SceneObject* o = world.CreateObject("camera");
  RenderingCamera c;
  c.lens = o->Add<ViewCamera>();
  c.brain = o->Add<CameraBrain>();
  return c;
}

// A rig on `lens` whose other references `wire` sets before it wakes: the
// rig finds its brain when it wakes, as in a loaded level.
template <class Wire>
CameraRig* AddRig(World& world, ViewCamera* lens, Wire wire) {
  SceneObject* o = world.CreateObject("rig");
  o->SetActive(false);
  auto* rig = o->Add<CameraRig>();
  rig->camera = lens;
  wire(*rig);
  o->SetActive(true);
  return rig;
}

}  // namespace sky
