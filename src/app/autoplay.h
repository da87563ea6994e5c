// The autoplay bot: presses the start and next controls through the same
// press path a player's finger takes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics.h"
#include "platform/schema.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace sky {
class Bouncer_V3;
class Player;
}  // namespace sky

namespace sky::app {

class Autoplay {
 public:
  // Unscaled seconds a control must have finished showing before the bot
  // presses it, so runs are reproducible.
  static constexpr double kPressDelay = 0.5;

  // With `gameplay`, the bot also taps the character through the level;
  // otherwise it presses only the controls.
  explicit Autoplay(World& world, bool gameplay = false) : world_(world), gameplay_(gameplay) {}
  // Looks at the controls on screen and queues a press for the coming
  // frame when one has waited long enough.
  void BeforeFrame();

 private:
  // Taps when the character (or the thrown ball) is near the top of its
  // bounce.
  bool TapCharacter();
  bool TapBall();
  // On the start screen: presses the upgrade button whose next step is
  // the cheapest the cash covers. False when none is.
  bool BuyCheapestUpgrade(const std::vector<UIButtonView>& views);

  // A hazard's pose now and the two last poses it was measured at, so that
  // a moving one can be met where it will be. The motion between the two
  // is worked out only when a jump is weighed (a few times a bounce, while
  // the poses are taken every frame).
  struct HazardTrack {
    const Collider* collider = nullptr;
    uint64_t version = 0;  // the transform's settled version when the pose below was read
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    // The pose the motion is measured from, and when it was taken.
    double since = 0.0;
    glm::vec3 positionThen{0.0f};
    glm::quat rotationThen{1.0f, 0.0f, 0.0f, 0.0f};
    // The measure before that one, when there was one.
    bool measured = false;
    double sinceBefore = 0.0;
    glm::vec3 positionBefore{0.0f};
    glm::quat rotationBefore{1.0f, 0.0f, 0.0f, 0.0f};
  };
  // How a hazard moves, from its last two measures, and its box: worked
  // out once for the whole jump.
  struct HazardMotion {
    glm::vec3 velocity{0.0f};  // units per second
    float spinRate = 0.0f;     // radians per second, about spinAxis
    glm::vec3 spinAxis{0.0f};
    glm::quat inverseNow{1.0f, 0.0f, 0.0f, 0.0f};  // of the rotation now
    glm::vec3 centre{0.0f};                        // of the box, scaled
    glm::vec3 half{0.0f};                          // the box's half size with its margin
  };
  // Refreshes the tracks of the hazards on these layers.
  void TrackHazards(LayerMask killers);
  // The scenes' colliders, character and ball, searched for again only
  // when the world's tree changed: the bot looks at them every frame.
  void FindPieces();
  void FindPieces(const SceneObject& o);
  // Whether a forward jump started now, from this height and vertical
  // speed, crosses no hazard (moving ones where they will be by then).
  // `slamDrop` is the slam's acceleration, `gravity` the fall's after the
  // landing that may come before the jump ends.
  bool JumpIsClear(glm::vec3 position, float verticalSpeed, float reach, float forwardDistance,
                   float forwardSpeed, float slamDrop, float gravity, float bounceSpeed, float landingHeight,
                   float step);

  World& world_;
  bool gameplay_ = false;
  std::vector<HazardTrack> hazards_;
  std::vector<HazardTrack> tracked_;  // the next frame's, kept for its room
  // The tree and layers the hazards above were picked out of.
  uint64_t hazardsEpoch_ = 0;
  LayerMask hazardsMask_;
  std::vector<HazardMotion> motions_;  // by hazard, while a jump is weighed
  uint64_t piecesEpoch_ = 0;  // the tree the pieces below were found in
  std::vector<Collider*> colliders_;
  const Player* player_ = nullptr;
  const Bouncer_V3* ball_ = nullptr;
  int waits_ = 0;            // bounces let pass since the last tap
  bool windowSeen_ = false;  // this bounce's window was reached untapped
  std::map<uint64_t, double> readySince_;
  uint64_t boughtFor_ = 0;  // the start control the bot last shopped before  // button handle -> real time
};

}  // namespace sky::app
