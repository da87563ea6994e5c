// FollowHeadroom: on a virtual camera with a lazy vertical follow, a limit
// to how far its target may rise above where the view wants it before the
// view is pulled up with it. The lag keeps an ordinary bounce from bobbing
// the picture; the limit keeps a trampoline launch or the final flight
// from carrying the character up into the HUD's band at the top.
#pragma once

#include "platform/cameras.h"
#include "platform/schema.h"

namespace sky {

class FollowHeadroom : public Component {
 public:
  // World units above the view's wanted height (target + followOffset.y);
  // at least 0.
  float headroom = 2.5f;

  // Runs before the camera system places the views this frame, so the
  // view's own damping goes on from the limited height.
  void OnLateFrame() override;

  static void Describe(Schema<FollowHeadroom>& s);
};

}  // namespace sky
