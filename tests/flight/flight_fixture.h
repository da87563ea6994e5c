// A scene with a spline and an object that follows it, built in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "flight/bezier_spline.h"
#include "flight/spline_follower.h"
#include "platform/store.h"
#include "platform/world.h"
#include "support/frames.h"

namespace sky::test {

// An arch from (0,0,0) over (1.5, 2.25, 0) to (3,0,0) on a single curve.
inline std::vector<glm::vec3> ArchPoints() { return {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}}; }

class FlightCourse {
 public:
  explicit FlightCourse(std::vector<glm::vec3> points = ArchPoints()) {
    store::Close();
    world = std::make_unique<World>();
    world->CreateEmptyScene(2, "flight");
    spline = world->CreateObject("Path")->Add<BezierSpline>();
    spline->points = std::move(points);
    follower = world->CreateObject("Flyer")->Add<SplineFollower>();
    follower->spline = spline;
    follower->speed = 1.0f;
    follower->shotSpeed = 1.0f;
    follower->shotDuration = 0.0f;
    follower->OnSplineValueChange.Add([this](float v) {
      values.push_back(v);
      positionsAtRaise.push_back(Position());
    });
    world->Frames(1);
  }
  ~FlightCourse() {
    world.reset();
    store::Close();
  }

  glm::vec3 Position() const { return follower->GetTransform().Position(); }
  // Steps frames until the predicate holds (or the limit passes).
  template <class Pred>
  bool RunUntil(Pred pred, int maxFrames = 600) {
    return test_support::RunFramesUntil(*world, pred, maxFrames);
  }

  std::unique_ptr<World> world;
  BezierSpline* spline = nullptr;
  SplineFollower* follower = nullptr;
  std::vector<float> values;
  std::vector<glm::vec3> positionsAtRaise;
};

inline void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace sky::test
